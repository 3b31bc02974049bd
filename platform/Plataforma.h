#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What differs between Windows and POSIX. Nothing else in the project calls either API.

// The directory that holds the running program file.
std::filesystem::path DiretorioDoPrograma();

// The user's own folder for the program's files: %LOCALAPPDATA%\Quorvel on Windows,
// $XDG_DATA_HOME/quorvel or ~/.local/share/quorvel elsewhere. Not created here.
std::filesystem::path DiretorioDeDadosDoUsuario();

// The local date and time now.
struct DataHoraLocal {
    int ano, mes, dia, hora, minuto, segundo, milissegundo;
};
DataHoraLocal AgoraLocal();

// True when standard input is a terminal.
bool EntradaEhTerminal();
// True when standard error is a terminal (a console on Windows), where a line may be rewritten.
bool ErrosVaoParaTerminal();

// Reads one line from the terminal without echo, after writing the prompt to standard error.
// Empty on end of input.
std::optional<std::string> LerLinhaSemEco(const std::string& prompt);

// Lets a console show the UTF-8 text the program writes: a Windows console reads the bytes in
// its own code page otherwise. The console's code page comes back at exit.
void PrepararConsole();

// The most memory this process has held resident so far, in bytes.
std::uint64_t PicoDeMemoriaResidente();

// The processor time the calling thread has used so far, its own and the system's for it.
std::chrono::nanoseconds TempoDeCpuDaThread();

// Replaces the file's contents and returns once they are on disk, so that a power cut leaves
// either the old file or the whole new one. Raises std::system_error.
void GravarNoDisco(const std::filesystem::path& arquivo, const std::string& conteudo);

// How long a TCP link may stay silent before it counts as dead. A live server answers the
// probes however long a statement runs or waits; a pulled cable does not.
struct KeepaliveTcp {
    unsigned ociosoSegundos;     // silence before the first probe
    unsigned intervaloSegundos;  // between probes
    unsigned sondas;             // unanswered probes that end the link (fixed at 10 on Windows)
    unsigned semRespostaSegundos; // data sent and never acknowledged ends the link after this
};

// Switches keepalive on for a connected TCP socket (an int on POSIX, a SOCKET on Windows).
// Raises std::system_error when the system refuses.
void LigarKeepalive(std::uintptr_t socket, const KeepaliveTcp& k);

// While it exists, Ctrl+C (and on POSIX SIGTERM and SIGHUP, on Windows Ctrl+Break and the console
// closing) no longer ends the program: aoInterromper runs instead, on a thread of its own, once
// per request. A closed output pipe does not end the program either (POSIX). One at a time.
class TInterrupcaoDoConsole {
public:
    explicit TInterrupcaoDoConsole(std::function<void()> aoInterromper);
    ~TInterrupcaoDoConsole();
    TInterrupcaoDoConsole(const TInterrupcaoDoConsole&) = delete;
    TInterrupcaoDoConsole& operator=(const TInterrupcaoDoConsole&) = delete;

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};
