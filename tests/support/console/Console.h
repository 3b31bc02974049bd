#pragma once

#include "ArquivoIni.h"
#include "Processo.h"
#include "ServidorDeTeste.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// quorvel-cli copied into a folder of the test's own with its settings file, so that its
// records (registros/) and its NLanc journal stay there, as on a store's machine.
struct ConsoleDeTeste {
    // The settings reach s; the password is scrambled as the store's files hold it.
    ConsoleDeTeste(const ConnectionSettings& s, const std::string& filial = "1");
    explicit ConsoleDeTeste(BancoDeTeste& banco, const std::string& filial = "1")
        : ConsoleDeTeste(banco.settings(), filial)
    {
    }

    Saida Rodar(const std::vector<std::string>& argumentos) const;
    std::unique_ptr<Processo> Iniciar(const std::vector<std::string>& argumentos) const;

    // The records written so far, oldest first.
    std::vector<std::filesystem::path> Registros() const;
    // Every NLanc journal file (quorvel-nlanc…) beside the settings file and in the user's data
    // folder, set aside ones too.
    std::vector<std::filesystem::path> Diarios() const;

    DiretorioTemporario dir;
    std::filesystem::path programa;
    std::filesystem::path ini;
    // The user's data folder the program is given (XDG_DATA_HOME), inside dir.
    std::filesystem::path dadosDoUsuario;
};

std::string LerArquivo(const std::filesystem::path& arquivo);

// The server's sessions that logged in to the database, in order.
std::vector<unsigned long> SessoesDoBanco(BancoDeTeste& banco);

// Five catalogue tables of every kind the run knows, with keys of branches 1 and 2: a counter
// that rises, one that goes down, a text key, a PAF table written to sequenciador64, a 64-bit
// table; and nlanc (5) with movment (88 for branch 1).
extern const std::vector<std::string> kBancoDeExemplo;

// Every row of the tables a run may change, to tell whether anything changed.
std::vector<std::string> ConteudoDosContadores(BancoDeTeste& banco);

// A statement that reads and changes nothing: the session's own settings, SELECT and SHOW without
// a locking clause, nothing that takes a lock.
bool SoLeitura(std::string sql);

bool Contem(const std::string& texto, const std::string& parte);
