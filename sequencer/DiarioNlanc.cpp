/*
 * Keeps the rows of nlanc in a text journal on disk, so that an interrupted adjustment can be
 * found and acted on later. Gravar writes the journal in the first folder that accepts it,
 * Deixados finds and parses those still there, and a journal is then either removed or renamed out
 * of the search. The file's name carries the database and server, and SoDoBanco narrows the search
 * by that name. Writer and reader share one line layout, read by position, so the two must change
 * together.
 */
#include "DiarioNlanc.h"

#include "DataHoraLocal.h"
#include "Diretorios.h"
#include "Erros.h"
#include "GravacaoNoDisco.h"
#include "TextoVisivel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// LerDiarioNlanc requires this exact first line: with another text, journals already on disk would
// be refused as unreadable.
constexpr const char* kCabecalho = "Quorvel: linhas de nlanc antes do ajuste";
// A backslash and an N, written without escaping. A real text of those two characters is written
// with its backslash doubled, so the two never mix.
constexpr const char* kNulo = "\\N";

// Tabs separate fields and line breaks separate lines, so neither may appear raw inside a value.
// The backslash is doubled to keep the result reversible.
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

// Undoes escapar. The null mark is tested on the raw text, before unescaping could make a real
// value look like it.
Value desescapar(const std::string& texto)
{
    if (texto == kNulo)
        return Value::null();
    std::string saida;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // A lone backslash at the end has nothing after it to decode and is kept as it is.
        if (texto[i] != '\\' || i + 1 == texto.size()) {
            saida += texto[i];
            continue;
        }
        const char c = texto[++i];
        // A character other than t, n or r stands for itself, which is how a doubled backslash
        // gives back a single one.
        saida += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return Value(std::move(saida));
}

// Keeps empty fields, so values stay aligned with their columns: two tabs in a row give an empty
// one between them, and an empty line gives one empty field, not none.
std::vector<std::string> campos(const std::string& linha)
{
    std::vector<std::string> saida;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t tab = linha.find('\t', inicio);
        // At the last field tab is npos, and the huge length that results makes substr take the
        // rest of the line.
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

// A line with another key gives an empty string, the same as the right key with nothing after it.
std::string valorDe(const std::string& linha, const std::string& chave)
{
    return linha.rfind(chave + "=", 0) == 0 ? linha.substr(chave.size() + 1) : std::string();
}

} // namespace

// Values pair with column names by position, up to the shorter of the two lists. Columns are
// joined by commas and rows by semicolons, as in "a = 1, b = NULL; a = 2, b = 3".
std::string ConteudoNlanc::Descricao() const
{
    if (linhas.empty())
        return "nenhuma linha";
    std::string saida;
    for (const auto& linha : linhas) {
        std::string texto;
        for (std::size_t i = 0; i < colunas.size() && i < linha.size(); ++i)
            texto += (i == 0 ? "" : ", ") + TextoVisivel(colunas[i]) + " = "
                + (linha[i].isNull() ? "NULL" : TextoVisivel(linha[i].toText()));
        saida += (saida.empty() ? "" : "; ") + texto;
    }
    return saida;
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefixo = "quorvel-nlanc";
constexpr const char* kExtensao = ".pendente";

// A name's piece from a database's or server's name: what any file system takes, kept short.
std::string paraNome(const std::string& texto)
{
    std::string saida;
    for (const char c : texto) {
        const bool simples = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_';
        saida += simples ? c : '_';
    }
    return saida.substr(0, 40);
}

// quorvel-nlanc-….pendente, and quorvel-nlanc.pendente, the one name every database's journal once had.
bool ehDiario(const fs::directory_entry& entrada)
{
    std::error_code erro;
    if (!entrada.is_regular_file(erro))
        return false;
    const std::string nome = entrada.path().filename().string();
    // The extension must end the name, so a journal that GuardarDiarioNlancAParte renamed, with
    // the date after the extension, no longer matches.
    return nome.rfind(kPrefixo, 0) == 0 && nome.size() > std::string(kExtensao).size()
        && nome.compare(nome.size() - std::string(kExtensao).size(), std::string::npos, kExtensao) == 0;
}

// The order is fixed: header, servidor, banco, identidade when known, colunas, one linha per row,
// fim. The closing line lets the reader tell a complete journal from a cut one.
std::string textoDoDiario(const ConteudoNlanc& conteudo)
{
    std::string texto = std::string(kCabecalho) + "\n";
    texto += "servidor=" + escapar(conteudo.servidor) + "\n";
    texto += "banco=" + escapar(conteudo.banco) + "\n";
    if (const auto& i = conteudo.identidade) {
        texto += "identidade="
            + juntar({ escapar(i->uuid), escapar(i->hostname), escapar(i->porta), escapar(i->banco), escapar(i->criacao) })
            + "\n";
    }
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
    return texto + "fim\n";
}

// The first of nome, nome-2, nome-3... that no file has; nothing when all of them are taken.
std::optional<fs::path> nomeLivre(const fs::path& pasta, const fs::path& nome, const std::string& sufixo)
{
    for (int n = 1; n <= 100; ++n) {
        fs::path arquivo = pasta / nome;
        // Piece by piece: GCC 12 sees an overlap that is not there in "-" + a temporary.
        if (n > 1) {
            arquivo += "-";
            arquivo += std::to_string(n);
        }
        arquivo += sufixo;
        std::error_code erro;
        // The link itself is examined, so even a dangling one takes the name. A path whose status
        // cannot be read is not taken as free either.
        if (fs::symlink_status(arquivo, erro).type() == fs::file_type::not_found)
            return arquivo;
    }
    return std::nullopt;
}

// The name Gravar gives (its stem base), or one numbered after it ("-2") when that one was taken.
bool comONome(const fs::path& arquivo, const std::string& base)
{
    const std::string nome = arquivo.stem().string();
    if (nome == base)
        return true;
    // At least one digit must follow the hyphen: base followed by "-2" passes, while "-" alone or
    // "-2a" does not.
    return nome.size() > base.size() + 1 && nome.rfind(base + "-", 0) == 0
        && nome.find_first_not_of("0123456789", base.size() + 1) == std::string::npos;
}

} // namespace

// Folders are tried in order and the first success ends the search; each failure is collected for
// the final error. That error says nlanc was not changed, so the journal has to be written before
// nlanc is touched.
fs::path TDiarioNlanc::Gravar(const ConteudoNlanc& conteudo) const
{
    const std::string texto = textoDoDiario(conteudo);
    std::string falhas;
    for (const fs::path& pasta : pastas_) {
        std::error_code erro;
        fs::create_directories(pasta, erro);
        const fs::path nome = ArquivoDoDiarioNlanc(pasta, conteudo.servidor, conteudo.banco).filename();
        // The number goes between stem and extension, as in "-2.pendente", so ehDiario and
        // comONome still recognise the file.
        const auto arquivo = nomeLivre(pasta, nome.stem(), kExtensao);
        if (!arquivo) {
            falhas += (falhas.empty() ? "" : "; ") + (pasta / nome).string() + " (o nome e os seguintes estão tomados)";
            continue;
        }
        try {
            GravarNoDisco(*arquivo, texto);
            return *arquivo;
        } catch (const std::system_error& e) {
            falhas += (falhas.empty() ? "" : "; ") + arquivo->string() + " (" + e.what() + ")";
        }
    }
    throw ErroGeral("Não foi possível gravar o registro das linhas de nlanc: "
        + (falhas.empty() ? std::string("nenhuma pasta") : falhas) + "; a Nlanc não foi alterada.");
}

// Returns a copy over the same folders and leaves this object unfiltered. With the filter set,
// Deixados also passes over the old shared name quorvel-nlanc.pendente, which names no database.
TDiarioNlanc TDiarioNlanc::SoDoBanco(const std::string& servidor, const std::string& banco) const
{
    TDiarioNlanc diario(pastas_);
    diario.soDoBanco_ = ArquivoDoDiarioNlanc({}, servidor, banco).stem().string();
    return diario;
}

std::vector<DiarioDeixado> TDiarioNlanc::Deixados() const
{
    std::vector<DiarioDeixado> saida;
    std::vector<fs::path> vistas;
    for (const fs::path& pasta : pastas_) {
        const fs::path normal = pasta.lexically_normal();
        // The same folder may be listed twice under different spellings, such as "a/./b" and
        // "a/b"; its journals would otherwise be returned twice. Only the spelling is compared:
        // links are not resolved.
        if (std::find(vistas.begin(), vistas.end(), normal) != vistas.end())
            continue;
        vistas.push_back(normal);
        std::vector<fs::path> arquivos;
        std::error_code erro;
        // A folder that is missing or cannot be listed adds nothing and raises no error.
        for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
            if (ehDiario(*it) && (soDoBanco_.empty() || comONome(it->path(), soDoBanco_)))
                arquivos.push_back(it->path());
        }
        // Directory order is unspecified; sorting makes the result repeatable within each folder,
        // while the folders keep their own order.
        std::sort(arquivos.begin(), arquivos.end());
        for (const fs::path& arquivo : arquivos) {
            // One file that cannot be read is told of; the others are still acted on.
            try {
                saida.push_back({ arquivo, LerDiarioNlanc(arquivo), {} });
            } catch (const ErroGeral& e) {
                saida.push_back({ arquivo, std::nullopt, e.what() });
            }
        }
    }
    return saida;
}

ConteudoNlanc LerDiarioNlanc(const fs::path& arquivo)
{
    std::ifstream entrada(arquivo, std::ios::binary);
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(entrada, linha);)
        linhas.push_back(linha);
    // Written whole and renamed into place, so a journal without its last line is not ours.
    const std::size_t colunas = linhas.size() > 3 && linhas[3].rfind("identidade=", 0) == 0 ? 4 : 3;
    std::vector<std::string> identidade;
    if (colunas == 4)
        identidade = campos(valorDe(linhas[3], "identidade"));
    // The shortest valid journal runs up to the colunas line plus fim: 5 lines without identidade,
    // 6 with it. A file that cannot be opened yields no lines and is refused here too.
    if (linhas.size() < colunas + 2 || linhas.front() != kCabecalho || linhas.back() != "fim"
        || (colunas == 4 && identidade.size() != 5))
        throw ErroGeral("O arquivo " + arquivo.string() + " não é um registro de ajuste da Nlanc legível.");
    ConteudoNlanc conteudo;
    conteudo.servidor = desescapar(valorDe(linhas[1], "servidor")).toText();
    conteudo.banco = desescapar(valorDe(linhas[2], "banco")).toText();
    if (colunas == 4) {
        const auto campo = [&](std::size_t i) { return desescapar(identidade[i]).toText(); };
        conteudo.identidade = IdentidadeDoBanco { campo(0), campo(1), campo(2), campo(3), campo(4) };
    }
    for (const auto& c : campos(valorDe(linhas[colunas], "colunas")))
        conteudo.colunas.push_back(desescapar(c).toText());
    // Stops before the closing fim. With identidade and two rows there are 8 lines, and the rows
    // are at 5 and 6.
    for (std::size_t i = colunas + 1; i + 1 < linhas.size(); ++i) {
        std::vector<Value> valores;
        for (const auto& v : campos(valorDe(linhas[i], "linha")))
            valores.push_back(desescapar(v));
        conteudo.linhas.push_back(std::move(valores));
    }
    return conteudo;
}

// A failure is not reported; a journal that stays on disk will be found again by Deixados.
void RemoverDiarioNlanc(const fs::path& arquivo)
{
    std::error_code erro;
    fs::remove(arquivo, erro);
}

// Takes a journal out of Deixados' reach without losing its contents: it stays in the same folder,
// with the date and time added after its extension. Throws when the rename fails, so a returned
// path is the file's new place.
fs::path GuardarDiarioNlancAParte(const fs::path& arquivo)
{
    // Not std::localtime, which stores of a folder setting journals aside at once would share.
    const DataHoraLocal agora = AgoraLocal();
    char data[64];
    std::snprintf(data, sizeof data, "%04d%02d%02d-%02d%02d%02d", agora.ano, agora.mes, agora.dia, agora.hora,
        agora.minuto, agora.segundo);
    // Two set aside in the same second keep both.
    const auto destino = nomeLivre(arquivo.parent_path(), arquivo.filename().string() + "." + data, "");
    std::error_code erro;
    if (destino)
        fs::rename(arquivo, *destino, erro);
    if (!destino || erro)
        throw ErroGeral("Não foi possível renomear " + arquivo.string() + ": "
            + (destino ? erro.message() : std::string("os nomes datados estão tomados")));
    return *destino;
}

// Gives the same name for the same server and database each time, which is how SoDoBanco and
// NomeDoDiarioDoBanco find journals written earlier. Changing the hash or the layout would leave
// those unmatched.
fs::path ArquivoDoDiarioNlanc(const fs::path& pasta, const std::string& servidor, const std::string& banco)
{
    // The readable part may be the same for two databases (cut short, other characters, a file
    // system blind to case); the exact names' hash tells them apart.
    std::uint32_t hash = 2166136261u;
    // The zero byte marks where the server ends: without it, "ab" with "c" and "a" with "bc" would
    // hash alike.
    for (const char c : servidor + '\0' + banco) {
        // Through unsigned char, accented bytes hash alike whether the platform's char is signed
        // or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return pasta / (std::string(kPrefixo) + "-" + paraNome(banco) + "@" + paraNome(servidor) + "-" + hex + kExtensao);
}

bool NomeDoDiarioDoBanco(const fs::path& arquivo, const std::string& servidor, const std::string& banco)
{
    return comONome(arquivo, ArquivoDoDiarioNlanc({}, servidor, banco).stem().string());
}

// The settings file's folder comes first, so Gravar prefers it and turns to the user's data folder
// only when that fails. A bare file name has no parent, hence the current folder.
TDiarioNlanc DiarioNlancDoIni(const fs::path& arquivoIni)
{
    std::vector<fs::path> pastas { arquivoIni.has_parent_path() ? arquivoIni.parent_path() : fs::path(".") };
    try {
        pastas.push_back(DiretorioDeDadosDoUsuario());
    } catch (const std::exception&) {
        // That place is unknown here; beside the settings file may still do.
    }
    return TDiarioNlanc(std::move(pastas));
}
