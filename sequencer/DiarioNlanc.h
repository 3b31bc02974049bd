#pragma once

#include "IdentidadeDoBanco.h"
#include "Value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The rows of nlanc as they were before an adjustment emptied the table, kept on disk until
// the new counter (or the old rows) is back, so that a crash in between loses nothing.
struct ConteudoNlanc {
    std::string servidor;
    std::string banco;
    // As the server told it when the journal was written; none in a journal of an earlier version.
    std::optional<IdentidadeDoBanco> identidade;
    std::vector<std::string> colunas;
    std::vector<std::vector<Value>> linhas;

    // "nlanc_id = 193", rows separated by "; ", for messages: one line whatever the rows hold.
    std::string Descricao() const;
};

// A journal found on disk.
struct DiarioDeixado {
    std::filesystem::path arquivo;
    // None when the file is not a whole journal (garbage, cut short, not readable); problema says so.
    std::optional<ConteudoNlanc> conteudo;
    std::string problema;
};

// The journals' folders. Each database's journal has a name of its own, and none is ever
// written over another file: a journal left by one database is still there whatever runs on
// another one meanwhile, from these folders or from the same user's data folder.
class TDiarioNlanc {
public:
    // Written into the first of pastas that takes it; looked for in all of them.
    explicit TDiarioNlanc(std::vector<std::filesystem::path> pastas) : pastas_(std::move(pastas)) {}

    const std::vector<std::filesystem::path>& Pastas() const { return pastas_; }

    // The same folders, where only servidor's banco's journals are looked for, told by their
    // names without being opened: for a folder of many stores' settings files whose runs go on
    // at once, each store with its own journals, and none reading another's as it is written.
    TDiarioNlanc SoDoBanco(const std::string& servidor, const std::string& banco) const;

    // The journal of conteudo's database, on disk when it returns. Raises ErroGeral when no
    // folder takes it.
    std::filesystem::path Gravar(const ConteudoNlanc& conteudo) const;
    // Every journal left in the folders, of any database, the unreadable ones too.
    std::vector<DiarioDeixado> Deixados() const;

private:
    std::vector<std::filesystem::path> pastas_;
    // The name (without its extension) of the one database's journal looked for; empty for all.
    std::string soDoBanco_;
};

// A journal's rows. Raises ErroGeral when the file is not a whole journal.
ConteudoNlanc LerDiarioNlanc(const std::filesystem::path& arquivo);
void RemoverDiarioNlanc(const std::filesystem::path& arquivo);
// Moves a journal whose rows are no longer needed to a dated name beside it, which is not looked
// for again, and gives that name.
std::filesystem::path GuardarDiarioNlancAParte(const std::filesystem::path& arquivo);

// The name a database's journal takes in pasta, when no other file has it.
std::filesystem::path ArquivoDoDiarioNlanc(
    const std::filesystem::path& pasta, const std::string& servidor, const std::string& banco);
// Whether arquivo has a name that Gravar gives servidor's banco's journal (numbered after it
// too); false for the one name of earlier versions, which tells no database.
bool NomeDoDiarioDoBanco(const std::filesystem::path& arquivo, const std::string& servidor, const std::string& banco);

// The journal for a settings file: beside it, else in the user's data folder (as the run records).
TDiarioNlanc DiarioNlancDoIni(const std::filesystem::path& arquivoIni);
