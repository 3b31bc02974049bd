#pragma once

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
    std::vector<std::string> colunas;
    std::vector<std::vector<Value>> linhas;

    // "nlanc_id = 193", rows separated by "; ", for messages.
    std::string Descricao() const;
};

class TDiarioNlanc {
public:
    explicit TDiarioNlanc(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}

    const std::filesystem::path& Arquivo() const { return arquivo_; }

    // On disk when it returns. Raises ErroGeral when it cannot be written.
    void Gravar(const ConteudoNlanc& conteudo) const;
    // Nothing when no journal was left behind. Raises ErroGeral on an unreadable one.
    std::optional<ConteudoNlanc> Ler() const;
    void Remover() const;
    // Moves the journal to a dated name beside it, and gives that name.
    std::filesystem::path GuardarAParte() const;

private:
    std::filesystem::path arquivo_;
};

// The journal's place: beside the settings file.
std::filesystem::path ArquivoDoDiarioNlanc(const std::filesystem::path& arquivoIni);
