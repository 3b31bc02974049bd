// The process ends within seconds of its window closing, or of a Ctrl+C in quorvel-cli, whatever
// the network does. Each case on a private server in a network of its own whose link the test
// cuts or whose server it freezes, the program in a process of its own, as a technician runs it.
#include "Confiabilidade.h"
#include "Casos.h"
#include "Console.h"
#include "Espera.h"
#include "Processo.h"
#include "RedePropria.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#ifndef QUORVEL_JANELA_EM_PROCESSO
#error "QUORVEL_JANELA_EM_PROCESSO must be defined by the build"
#endif

namespace {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

// What the technician is promised.
constexpr long long kMsAteOFim = 5000;

// A name that no hosts file knows; its name server is behind the cut link.
constexpr const char* kNomeDoServidor = "servidor-da-loja.example";

enum class Falha {
    Corte,           // the link goes silent once the program is connected
    CorteDesdeOInicio, // silent from the start: a connect sends and never hears back
    NomeSemResposta, // the server is named, and the name server never answers
    Congelado,       // the server process stopped: it accepts connections and answers nothing
};

enum class Momento {
    Ocioso,         // the window idle; quorvel-cli connecting
    Reconectando,   // "Atualizar" pressed a moment ago: its check, and its new connect, under way
    EsperandoTrava, // a run waiting on a table lock that another session holds
};

struct Caso {
    const char* descricao;
    Falha falha;
    Momento momento;
    int msAteOFim = 1000; // from the click to the closing (Reconectando), from the start to the Ctrl+C (Ocioso)
};

long long Ms(Relogio::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// A server in a network of its own, and what the program is given to reach it.
struct Rede {
    explicit Rede(Falha f)
        : falha(f)
        , s(CriarBanco(servidor, kTabelasDaAtualizacao))
        , resolv(dir.escrever("resolv.conf", "nameserver " + servidor.enderecoDeDentro() + "\n"))
        , paraOPrograma(s)
    {
        if (falha == Falha::NomeSemResposta) {
            paraOPrograma.host = kNomeDoServidor;
            servidor.Cortar();
        }
        if (falha == Falha::CorteDesdeOInicio)
            servidor.Cortar();
    }
    ~Rede()
    {
        servidor.Descongelar();
        servidor.Religar();
    }

    // The failure that comes once the program is connected.
    void Falhar()
    {
        if (falha == Falha::Corte)
            servidor.Cortar();
        else if (falha == Falha::Congelado)
            servidor.Congelar();
    }

    // A run that reaches dependentes waits on this session's lock.
    void Travar()
    {
        trava.open(s);
        trava.execute("lock tables dependentes write");
    }
    bool RunEsperando() { return SessoesEsperandoTrava(trava, s.database) == 1; }

    // The program and its arguments, for the name case in a mount namespace whose
    // /etc/resolv.conf names the server behind the cut link.
    std::unique_ptr<Processo> Iniciar(const fs::path& programa, std::vector<std::string> argumentos,
        const std::vector<std::pair<std::string, std::string>>& ambiente, bool comEntrada) const
    {
        if (falha != Falha::NomeSemResposta)
            return std::make_unique<Processo>(programa, argumentos, ambiente, comEntrada);
        std::vector<std::string> comNomes = { "-m", "--", "/bin/sh", "-c",
            "mount --bind \"$0\" /etc/resolv.conf && exec \"$@\"", resolv.string(), programa.string() };
        comNomes.insert(comNomes.end(), argumentos.begin(), argumentos.end());
        return std::make_unique<Processo>("/usr/bin/unshare", comNomes, ambiente, comEntrada);
    }

    Falha falha;
    ServidorEmRedePropria servidor;
    ConnectionSettings s;
    DiretorioTemporario dir;
    fs::path resolv;
    ConnectionSettings paraOPrograma;
    Connection trava;
};

std::string Registro(const fs::path& pasta)
{
    std::error_code erro;
    for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro))
        return LerArquivo(it->path());
    return "(no record in " + pasta.string() + ")";
}

class SaidaDaJanela : public ::testing::TestWithParam<Caso> {};
class SaidaDoConsole : public ::testing::TestWithParam<Caso> {};

const Caso kJanela[] = {
    { "idle when the link is cut", Falha::Corte, Momento::Ocioso },
    // The check's ping waits 5 s on a silent link; the connect after it, 10 s.
    { "connecting again after the link was cut", Falha::Corte, Momento::Reconectando, 6500 },
    { "a run waiting on a lock when the link is cut", Falha::Corte, Momento::EsperandoTrava },
    { "an address that drops every packet", Falha::CorteDesdeOInicio, Momento::Reconectando },
    { "a name whose name server never answers", Falha::NomeSemResposta, Momento::Reconectando },
    { "a run waiting on a lock when the server freezes", Falha::Congelado, Momento::EsperandoTrava },
    { "connecting again to a frozen server", Falha::Congelado, Momento::Reconectando, 6500 },
};

const Caso kConsole[] = {
    { "connecting to an address that drops every packet", Falha::CorteDesdeOInicio, Momento::Ocioso },
    { "connecting to a name whose name server never answers", Falha::NomeSemResposta, Momento::Ocioso },
    { "a run waiting on a lock when the link is cut", Falha::Corte, Momento::EsperandoTrava },
    { "a run waiting on a lock when the server freezes", Falha::Congelado, Momento::EsperandoTrava },
};

} // namespace

TEST_P(SaidaDaJanela, TheProcessEndsWithinFiveSecondsOfItsWindowClosing)
{
    const Caso& c = GetParam();
    Rede r(c.falha);
    const fs::path ini = r.dir.escrever("sistema_vora.ini", ArquivoIni(r.paraOPrograma, r.s.password));
    auto programa = r.Iniciar(QUORVEL_JANELA_EM_PROCESSO, { ini.string(), "3306" }, {}, true);
    // A start-up that cannot reach the server waits out its connect (and the name server) first.
    ASSERT_TRUE(programa->EsperarNaSaida("mostrada\n", 90000)) << programa->Esperar(1000).erros;

    if (c.momento == Momento::EsperandoTrava) {
        r.Travar();
        programa->Escrever("atualizar\n");
        ASSERT_TRUE(EsperarAte([&] { return r.RunEsperando(); }, std::chrono::seconds(20)));
        r.Falhar();
    } else {
        r.Falhar();
        if (c.momento == Momento::Reconectando) {
            programa->Escrever("atualizar\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(c.msAteOFim));
        }
    }
    const auto inicio = Relogio::now();
    programa->Escrever("fechar\n");
    const Saida fim = programa->Esperar(60000);
    const long long ms = Ms(Relogio::now() - inicio);
    std::cout << "[ SaidaDaJanela ] " << c.descricao << ": the process ended " << ms << " ms after the window closed\n";

    EXPECT_EQ(fim.codigo, 0) << fim.saida << fim.erros;
    EXPECT_LT(ms, kMsAteOFim) << fim.saida;
    // A run stopped by the closing leaves its record, as any other.
    if (c.momento == Momento::EsperandoTrava) {
        EXPECT_TRUE(Contem(Registro(r.dir.caminho() / "registros"), "Fim: parada a pedido\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(, SaidaDaJanela, ::testing::ValuesIn(kJanela), PelaDescricao());

TEST_P(SaidaDoConsole, TheProcessEndsWithinFiveSecondsOfCtrlC)
{
    const Caso& c = GetParam();
    Rede r(c.falha);
    ConsoleDeTeste console(r.paraOPrograma);
    std::ofstream(console.ini, std::ios::binary | std::ios::trunc) << ArquivoIni(r.paraOPrograma, r.s.password);

    if (c.momento == Momento::EsperandoTrava)
        r.Travar();
    auto programa = r.Iniciar(console.programa, {}, { { "XDG_DATA_HOME", console.dadosDoUsuario.string() } }, false);
    if (c.momento == Momento::EsperandoTrava) {
        ASSERT_TRUE(EsperarAte([&] { return r.RunEsperando(); }, std::chrono::seconds(20)))
            << programa->Esperar(1000).erros;
        r.Falhar();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.msAteOFim));
    }
    const auto inicio = Relogio::now();
    programa->Sinal(SIGINT);
    const Saida fim = programa->Esperar(60000);
    const long long ms = Ms(Relogio::now() - inicio);
    std::cout << "[ SaidaDoConsole ] " << c.descricao << ": the process ended " << ms << " ms after Ctrl+C\n";

    EXPECT_EQ(fim.codigo, 130) << fim.erros;
    EXPECT_LT(ms, kMsAteOFim) << fim.erros;
    EXPECT_TRUE(Contem(fim.erros, "quorvel-cli: parada a pedido (Ctrl+C)\n")) << fim.erros;
    const auto registros = console.Registros();
    ASSERT_EQ(registros.size(), 1U) << fim.erros;
    EXPECT_TRUE(Contem(LerArquivo(registros[0]), "Fim: parada a pedido\r\n")) << LerArquivo(registros[0]);
}

INSTANTIATE_TEST_SUITE_P(, SaidaDoConsole, ::testing::ValuesIn(kConsole), PelaDescricao());
