// The console when the system gives fewer threads than it asks for: the stores' queue with fewer
// at once, and quorvel-cli with none at all.
#include "Console.h"
#include "DesfechoDaAtualizacao.h"
#include "FilaDasLojas.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace {

// What the child saw, as its exit status.
enum Visto : int {
    Certo = 0,
    SemUsuarioProprio = 10,
    Lancou = 11,
    FaltouLoja = 12,
    DemaisAoMesmoTempo = 13,
    NaoLancou = 14,
    RodouLoja = 15,
    SaidaErrada = 16,
};

// corpo() in a child process of a user of its own (so that no other process counts against its
// limit) allowed `tarefas` tasks, itself included; what it saw.
int SobLimiteDeTarefas(rlim_t tarefas, const std::function<int()>& corpo)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const uid_t uid = 0x7ffe0000u + static_cast<uid_t>(getpid() % 0x10000);
        const rlimit limite { tarefas, tarefas };
        if (setgid(uid) != 0 || setuid(uid) != 0 || setrlimit(RLIMIT_NPROC, &limite) != 0)
            _exit(SemUsuarioProprio);
        _exit(corpo());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

constexpr const char* kPrecisaDeRoot = "a user of its own, with a limit on its tasks, needs root";

TEST(FilaDasLojas, FewerThreadsThanAskedRunEveryStoreAndNoThreadAtAllStartsNone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << kPrecisaDeRoot;

    // Itself and two threads: 10 stores at --paralelo 8 still all run, two at a time.
    EXPECT_EQ(SobLimiteDeTarefas(3, [] {
        std::mutex mutex;
        std::set<std::size_t> rodadas;
        int aoMesmoTempo = 0;
        int maximo = 0;
        try {
            TFilaDasLojas fila(10, 8, [&](std::size_t i) {
                {
                    std::lock_guard trava(mutex);
                    rodadas.insert(i);
                    maximo = std::max(maximo, ++aoMesmoTempo);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                std::lock_guard trava(mutex);
                --aoMesmoTempo;
            });
            while (!fila.Esperar(std::chrono::seconds(1))) {
            }
        } catch (const std::system_error&) {
            return int(Lancou);
        }
        if (rodadas.size() != 10)
            return int(FaltouLoja);
        return maximo <= 2 ? int(Certo) : int(DemaisAoMesmoTempo);
    }),
        Certo);

    // Itself only: the queue throws before any store begins.
    EXPECT_EQ(SobLimiteDeTarefas(1, [] {
        bool rodou = false;
        try {
            TFilaDasLojas fila(3, 8, [&](std::size_t) { rodou = true; });
        } catch (const std::system_error&) {
            return rodou ? int(RodouLoja) : int(Certo);
        }
        return int(NaoLancou);
    }),
        Certo);
}

TEST(SemThreads, ARunTheSystemGivesNoThreadEndsWithItsErrorAndChangesNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << kPrecisaDeRoot;
    BancoDeTeste banco;
    banco.exec(kBancoDeExemplo);
    const std::vector<std::string> antes = ConteudoDosContadores(banco);
    const ConsoleDeTeste console(banco);
    namespace fs = std::filesystem;
    fs::permissions(console.dir.caminho(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(console.ini, fs::perms::others_read, fs::perm_options::add);

    // The child that starts quorvel-cli and quorvel-cli itself: no thread for it.
    EXPECT_EQ(SobLimiteDeTarefas(2, [&] {
        // Under the sanitizers, the leak check at exit needs a thread of its own, which this
        // limit denies.
        const char* opcoes = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(opcoes ? opcoes : "") + ":detect_leaks=0").c_str(), 1);
        const Saida saida = console.Rodar({ "--ini", console.ini.string() });
        if (saida.codigo == CodigoDeSaida::Erro && Contem(saida.erros, "quorvel-cli: não foi possível começar: "))
            return int(Certo);
        std::cerr << "exit " << saida.codigo << "\n" << saida.erros;
        return int(SaidaErrada);
    }),
        Certo);
    EXPECT_EQ(ConteudoDosContadores(banco), antes);
    EXPECT_TRUE(console.Registros().empty());
}

} // namespace
