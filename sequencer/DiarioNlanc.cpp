#include "DiarioNlanc.h"

#include "Erros.h"
#include "Plataforma.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kCabecalho = "Quorvel: linhas de nlanc antes do ajuste";
constexpr const char* kNulo = "\\N";

std::string escapar(const std::string& texto)
{
    std::string saida;
    for (char c : texto) {
        switch (c) {
        case '\\': saida += "\\\\"; break;
        case '\t': saida += "\\t"; break;
        case '\n': saida += "\\n"; break;
        case '\r': saida += "\\r"; break;
        default: saida += c;
        }
    }
    return saida;
}

Value desescapar(const std::string& texto)
{
    if (texto == kNulo)
        return Value::null();
    std::string saida;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '\\' || i + 1 == texto.size()) {
            saida += texto[i];
            continue;
        }
        const char c = texto[++i];
        saida += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return Value(std::move(saida));
}

std::vector<std::string> campos(const std::string& linha)
{
    std::vector<std::string> saida;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t tab = linha.find('\t', inicio);
        saida.push_back(linha.substr(inicio, tab - inicio));
        if (tab == std::string::npos)
            return saida;
        inicio = tab + 1;
    }
}

std::string juntar(const std::vector<std::string>& partes)
{
    std::string saida;
    for (std::size_t i = 0; i < partes.size(); ++i)
        saida += (i == 0 ? "" : "\t") + partes[i];
    return saida;
}

std::string valorDe(const std::string& linha, const std::string& chave)
{
    return linha.rfind(chave + "=", 0) == 0 ? linha.substr(chave.size() + 1) : std::string();
}

} // namespace

std::string ConteudoNlanc::Descricao() const
{
    if (linhas.empty())
        return "nenhuma linha";
    std::string saida;
    for (const auto& linha : linhas) {
        std::string texto;
        for (std::size_t i = 0; i < colunas.size() && i < linha.size(); ++i)
            texto += (i == 0 ? "" : ", ") + colunas[i] + " = " + (linha[i].isNull() ? "NULL" : linha[i].toText());
        saida += (saida.empty() ? "" : "; ") + texto;
    }
    return saida;
}

void TDiarioNlanc::Gravar(const ConteudoNlanc& conteudo) const
{
    std::string texto = std::string(kCabecalho) + "\n";
    texto += "servidor=" + escapar(conteudo.servidor) + "\n";
    texto += "banco=" + escapar(conteudo.banco) + "\n";
    std::vector<std::string> colunas;
    for (const auto& c : conteudo.colunas)
        colunas.push_back(escapar(c));
    texto += "colunas=" + juntar(colunas) + "\n";
    for (const auto& linha : conteudo.linhas) {
        std::vector<std::string> valores;
        for (const auto& v : linha)
            valores.push_back(v.isNull() ? kNulo : escapar(v.toText()));
        texto += "linha=" + juntar(valores) + "\n";
    }
    texto += "fim\n";
    try {
        GravarNoDisco(arquivo_, texto);
    } catch (const std::system_error& e) {
        throw ErroGeral("Não foi possível gravar " + arquivo_.string() + " (" + e.what()
            + "); a Nlanc não foi alterada.");
    }
}

std::optional<ConteudoNlanc> TDiarioNlanc::Ler() const
{
    std::error_code erro;
    if (!std::filesystem::exists(arquivo_, erro))
        return std::nullopt;
    std::ifstream entrada(arquivo_, std::ios::binary);
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(entrada, linha);)
        linhas.push_back(linha);
    // Written whole and renamed into place, so a journal without its last line is not ours.
    if (linhas.size() < 5 || linhas.front() != kCabecalho || linhas.back() != "fim")
        throw ErroGeral("O arquivo " + arquivo_.string() + " não é um registro de ajuste da Nlanc legível.");
    ConteudoNlanc conteudo;
    conteudo.servidor = desescapar(valorDe(linhas[1], "servidor")).toText();
    conteudo.banco = desescapar(valorDe(linhas[2], "banco")).toText();
    for (const auto& c : campos(valorDe(linhas[3], "colunas")))
        conteudo.colunas.push_back(desescapar(c).toText());
    for (std::size_t i = 4; i + 1 < linhas.size(); ++i) {
        std::vector<Value> valores;
        for (const auto& v : campos(valorDe(linhas[i], "linha")))
            valores.push_back(desescapar(v));
        conteudo.linhas.push_back(std::move(valores));
    }
    return conteudo;
}

void TDiarioNlanc::Remover() const
{
    std::error_code erro;
    std::filesystem::remove(arquivo_, erro);
}

std::filesystem::path TDiarioNlanc::GuardarAParte() const
{
    const std::time_t agora = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char data[32];
    std::strftime(data, sizeof(data), "%Y%m%d-%H%M%S", std::localtime(&agora));
    std::filesystem::path destino = arquivo_;
    destino += std::string(".") + data;
    std::error_code erro;
    std::filesystem::rename(arquivo_, destino, erro);
    if (erro)
        throw ErroGeral("Não foi possível renomear " + arquivo_.string() + ": " + erro.message());
    return destino;
}

std::filesystem::path ArquivoDoDiarioNlanc(const std::filesystem::path& arquivoIni)
{
    return arquivoIni.parent_path() / "quorvel-nlanc.pendente";
}
