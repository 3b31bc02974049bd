// Waits on the X display for a top-level window with the given title to be mapped, and prints
// the wall-clock time it happened, in nanoseconds since the epoch (bash's $EPOCHREALTIME clock).
// One connection kept open and the server's own MapNotify: polling with a new X client per
// try would cost tens of milliseconds a try.
//
//   quorvel-bench-espera TITULO     (prints "pronto" once it listens, then the time)

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Libera {
    void operator()(void* p) const { std::free(p); }
};

xcb_atom_t Atomo(xcb_connection_t* x, const char* nome)
{
    std::unique_ptr<xcb_intern_atom_reply_t, Libera> r(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Titulo(xcb_connection_t* x, xcb_window_t janela, xcb_atom_t propriedade, xcb_atom_t tipo)
{
    std::unique_ptr<xcb_get_property_reply_t, Libera> r(
        xcb_get_property_reply(x, xcb_get_property(x, 0, janela, propriedade, tipo, 0, 1024), nullptr));
    if (!r)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "uso: quorvel-bench-espera TITULO\n";
        return 2;
    }
    const std::string procurado = argv[1];
    int tela = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &tela);
    if (xcb_connection_has_error(x)) {
        std::cerr << "quorvel-bench-espera: no X display\n";
        return 1;
    }
    xcb_screen_iterator_t telas = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < tela; ++i)
        xcb_screen_next(&telas);
    const xcb_window_t raiz = telas.data->root;
    const xcb_atom_t nomeNet = Atomo(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atomo(x, "UTF8_STRING");

    const std::uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t pedido = xcb_change_window_attributes_checked(x, raiz, XCB_CW_EVENT_MASK, &mascara);
    if (std::unique_ptr<xcb_generic_error_t, Libera> erro(xcb_request_check(x, pedido)); erro) {
        std::cerr << "quorvel-bench-espera: cannot watch the root window\n";
        return 1;
    }
    std::cout << "pronto" << std::endl;

    while (std::unique_ptr<xcb_generic_event_t, Libera> evento { xcb_wait_for_event(x) }) {
        if ((evento->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        // Taken before the title is asked for, which is one more round trip.
        const auto quando = std::chrono::system_clock::now();
        const auto* mapa = reinterpret_cast<const xcb_map_notify_event_t*>(evento.get());
        if (Titulo(x, mapa->window, nomeNet, utf8) != procurado
            && Titulo(x, mapa->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) != procurado)
            continue;
        std::cout << std::chrono::duration_cast<std::chrono::nanoseconds>(quando.time_since_epoch()).count()
                  << std::endl;
        xcb_disconnect(x);
        return 0;
    }
    std::cerr << "quorvel-bench-espera: the X connection closed\n";
    return 1;
}
