#include "RegistroDaAtualizacao.h"

#include "Diretorios.h"
#include "TextoVisivel.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string_view>
#include <stdexcept>

#ifndef QUORVEL_VERSAO
#error "QUORVEL_VERSAO must be defined by the build"
#endif

const char* const kVersaoDoPrograma = QUORVEL_VERSAO;

namespace {

namespace fs = std::filesystem;

std::string doisDigitos(int n, int largura = 2)
{
    char texto[16];
    std::snprintf(texto, sizeof texto, "%0*d", largura, n);
    return texto;
}

// The piece of a record's name that tells its store: "@Sao_Paulo", or nothing for a run of no store.
std::string parteDaLoja(const std::string& loja)
{
    // Appended, not "@" + a temporary, for GCC 12's false overlap.
    return loja.empty() ? std::string() : std::string("@").append(LojaNoNomeDoArquivo(loja));
}

std::string nomeDoArquivo(const DataHoraLocal& t, const ResumoDaAtualizacao& resumo, int repeticao)
{
    // Appended piece by piece: GCC 12 sees an overlap that is not there in "-" + a temporary.
    std::string nome = doisDigitos(t.ano, 4);
    for (const std::string& parte : { doisDigitos(t.mes), doisDigitos(t.dia), std::string("-"), doisDigitos(t.hora),
             doisDigitos(t.minuto), doisDigitos(t.segundo), std::string("-"), doisDigitos(t.milissegundo, 3),
             std::string("-"), resumo.programa })
        nome += parte;
    if (repeticao > 1)
        nome.append("-").append(std::to_string(repeticao));
    return nome.append(parteDaLoja(resumo.loja)).append(".txt");
}

// Only the names this program gives ("20250131-140322-512-..."), never another file of the folder;
// and of them only those of the store whose parteDaLoja is given.
bool ehRegistro(const fs::path& arquivo, const std::string& daLoja)
{
    const std::string nome = arquivo.filename().string();
    if (nome.size() < 20 || arquivo.extension() != ".txt")
        return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const bool separador = i == 8 || i == 15;
        if (separador ? nome[i] != '-' : (nome[i] < '0' || nome[i] > '9'))
            return false;
    }
    const std::size_t arroba = std::min(nome.find('@'), nome.size() - 4);
    return nome[19] == '-' && nome.substr(arroba, nome.size() - 4 - arroba) == daLoja;
}

// A store's records are counted apart: a folder of many stores would otherwise push out every
// other record, of that store and of the others, at each run of the folder.
void removerAntigos(const fs::path& pasta, const std::string& daLoja)
{
    std::error_code erro;
    std::vector<fs::path> registros;
    for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        if (ehRegistro(it->path(), daLoja))
            registros.push_back(it->path());
    }
    if (registros.size() <= kRegistrosGuardados)
        return;
    // The names begin with the date and time, so their order is the records' order.
    std::sort(registros.begin(), registros.end());
    for (std::size_t i = 0; i + kRegistrosGuardados < registros.size(); ++i) {
        std::error_code ignorado; // another copy of the program may have removed it already
        fs::remove(registros[i], ignorado);
    }
}

// Notepad reads the accents of UTF-8 with a byte-order mark, in every version; lines end in CRLF.
std::string paraOArquivo(const std::string& texto)
{
    std::string saida = "\xEF\xBB\xBF";
    for (char c : texto) {
        if (c == '\n')
            saida += '\r';
        saida += c;
    }
    return saida;
}

// A value read from the database, on its line whatever it holds: a line of its own would read as
// one of the record's.
std::string valor(const std::optional<std::string>& v, const char* semValor)
{
    return v ? TextoVisivel(*v) : semValor;
}

// A message: one of several lines stays one field, the following lines indented, so that none
// reads as a line of the record, whatever value it quotes; any other control character shows as
// an escape.
std::string campo(const std::string& texto)
{
    std::string saida;
    for (std::size_t inicio = 0;;) {
        const std::size_t fim = texto.find('\n', inicio);
        saida += TextoVisivel(std::string_view(texto).substr(inicio, fim - inicio));
        if (fim == std::string::npos)
            return saida;
        saida += "\n  ";
        inicio = fim + 1;
    }
}

} // namespace

std::vector<fs::path> PastasDosRegistros()
{
    std::vector<fs::path> pastas;
    for (const auto& pasta : { DiretorioDoPrograma, DiretorioDeDadosDoUsuario }) {
        try {
            pastas.push_back(pasta() / "registros");
        } catch (const std::exception&) {
            // That place is unknown here; the other may still do.
        }
    }
    return pastas;
}

std::string TextoDoRegistro(const ResumoDaAtualizacao& r, const DataHoraLocal& t)
{
    using Situacao = ContadorDaTabela::Situacao;
    std::string texto = "Quorvel: registro de uma atualização dos sequenciadores\n";
    texto += "Data e hora: " + doisDigitos(t.ano, 4) + "-" + doisDigitos(t.mes) + "-" + doisDigitos(t.dia) + " "
        + doisDigitos(t.hora) + ":" + doisDigitos(t.minuto) + ":" + doisDigitos(t.segundo) + "\n";
    texto += "Programa: " + r.programa + "\n";
    texto += std::string("Versão: ") + kVersaoDoPrograma + "\n";
    texto += "Servidor: " + campo(r.servidor) + "\n";
    texto += "Banco: " + campo(r.banco) + "\n";
    texto += "Usuário: " + campo(r.usuario) + "\n";
    texto += "Filial: " + (r.filial ? std::to_string(*r.filial) : std::string("-")) + " (CodFisica " + campo(r.codFisica)
        + ")\n";
    texto += "NLanc: ";
    if (r.contadorNlanc && r.contadorNlanc->erro.empty())
        texto += valor(r.contadorNlanc->valorAntigo, "(vazia)") + " -> " + std::to_string(r.contadorNlanc->valorNovo);
    else if (r.contadorNlanc)
        texto += "erro: " + campo(r.contadorNlanc->erro);
    else if (r.nlanc == OpcaoNlanc::Ajustar)
        texto += "pedida, não ajustada";
    else if (r.nlanc == OpcaoNlanc::Cancelada)
        texto += "pedida e cancelada na pergunta";
    else
        texto += "não pedida";
    texto += "\nFim: " + std::string(SentidoDe(r.desfecho).fim) + "\n";
    if (!r.erro.mensagem.empty())
        texto += "Erro: " + campo(r.erro.mensagem) + "\n";
    if (r.erro.tipo != TipoDoErro::Nenhum) {
        texto += "Tipo do erro: " + std::string(SentidoDe(r.erro.tipo).registro)
            + (r.erro.codigo != 0 ? " (" + std::to_string(r.erro.codigo) + ")" : std::string()) + "\n";
    }
    for (const std::string& aviso : r.avisos)
        texto += "Aviso: " + campo(aviso) + "\n";

    texto += "\nTabelas (valor antigo -> valor novo): " + std::to_string(r.tabelas.size()) + "\n";
    for (const ContadorDaTabela& c : r.tabelas) {
        texto += c.tabela + ": ";
        switch (c.situacao) {
        case Situacao::Gravado:
        case Situacao::Previsto:
            texto += c.sequenciador + "/" + TextoVisivel(c.entrada) + " " + valor(c.valorAntigo, "(sem registro)") + " -> "
                + std::to_string(c.valorNovo) + (Desce(c) ? " (desceu)" : "");
            break;
        case Situacao::Mantido:
            texto += c.sequenciador + "/" + TextoVisivel(c.entrada) + " " + valor(c.valorAntigo, "(sem registro)")
                + " mantido (os dados dão " + std::to_string(c.valorNovo) + ")";
            break;
        case Situacao::NaoEncontrada: texto += "não encontrada"; break;
        case Situacao::Falhou: texto += "erro: " + campo(c.erro); break;
        }
        texto += "\n";
    }
    return texto;
}

std::string LojaNoNomeDoArquivo(const std::string& loja)
{
    // U+00C0 to U+00FF, whose UTF-8 is C3 80 to C3 BF.
    constexpr std::string_view kSemAcento = "AAAAAAACEEEEIIIIDNOOOOO_OUUUUY_saaaaaaaceeeeiiiidnooooo_ouuuuy_y";
    std::string saida;
    for (std::size_t i = 0; i < loja.size(); ++i) {
        const auto c = static_cast<unsigned char>(loja[i]);
        const bool simples = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_';
        if (simples) {
            saida += static_cast<char>(c);
        } else if (c == 0xC3 && i + 1 < loja.size() && (static_cast<unsigned char>(loja[i + 1]) & 0xC0) == 0x80) {
            saida += kSemAcento[static_cast<unsigned char>(loja[++i]) - 0x80];
        } else {
            // One '_' for a whole character of another script; its following bytes are skipped.
            saida += '_';
            while (c >= 0xC0 && i + 1 < loja.size() && (static_cast<unsigned char>(loja[i + 1]) & 0xC0) == 0x80)
                ++i;
        }
    }
    // Kept short, for the folder's path and the date before it.
    return saida.substr(0, 60);
}

fs::path GravarRegistro(const ResumoDaAtualizacao& resumo, const std::vector<fs::path>& pastas)
{
    // The stores of a folder end at the same moment on threads of their own: a name is taken
    // and written by one at a time.
    static std::mutex mutexDosNomes;
    std::lock_guard trava(mutexDosNomes);
    const DataHoraLocal agora = AgoraLocal();
    const std::string conteudo = paraOArquivo(TextoDoRegistro(resumo, agora));
    std::string falhas;
    for (const fs::path& pasta : pastas) {
        std::error_code erro;
        fs::create_directories(pasta, erro);
        fs::path arquivo;
        for (int repeticao = 1; repeticao < 100; ++repeticao) {
            arquivo = pasta / nomeDoArquivo(agora, resumo, repeticao);
            if (!fs::exists(arquivo, erro))
                break;
        }
        {
            std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
            saida << conteudo;
            saida.close();
            if (saida) {
                removerAntigos(pasta, parteDaLoja(resumo.loja));
                return arquivo;
            }
        }
        std::error_code ignorado;
        fs::remove(arquivo, ignorado);
        falhas += (falhas.empty() ? "" : ", ") + pasta.string();
    }
    throw std::runtime_error("não foi possível gravar o registro da atualização em " + (falhas.empty() ? "nenhuma pasta" : falhas));
}
