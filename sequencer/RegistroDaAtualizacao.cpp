#include "RegistroDaAtualizacao.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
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

std::string nomeDoArquivo(const DataHoraLocal& t, const std::string& programa, int repeticao)
{
    // Appended piece by piece: GCC 12 sees an overlap that is not there in "-" + a temporary.
    std::string nome = doisDigitos(t.ano, 4);
    for (const std::string& parte : { doisDigitos(t.mes), doisDigitos(t.dia), std::string("-"), doisDigitos(t.hora),
             doisDigitos(t.minuto), doisDigitos(t.segundo), std::string("-"), doisDigitos(t.milissegundo, 3),
             std::string("-"), programa })
        nome += parte;
    if (repeticao > 1)
        nome.append("-").append(std::to_string(repeticao));
    return nome.append(".txt");
}

// Only the names this program gives ("20250131-140322-512-..."), never another file of the folder.
bool ehRegistro(const fs::path& arquivo)
{
    const std::string nome = arquivo.filename().string();
    if (nome.size() < 20 || arquivo.extension() != ".txt")
        return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const bool separador = i == 8 || i == 15;
        if (separador ? nome[i] != '-' : (nome[i] < '0' || nome[i] > '9'))
            return false;
    }
    return nome[19] == '-';
}

void removerAntigos(const fs::path& pasta)
{
    std::error_code erro;
    std::vector<fs::path> registros;
    for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        if (ehRegistro(it->path()))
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

std::string valor(const std::optional<std::string>& v, const char* semValor)
{
    return v ? *v : semValor;
}

// A message of several lines stays one field: the following lines are indented.
std::string campo(const std::string& texto)
{
    std::string saida;
    for (char c : texto) {
        saida += c;
        if (c == '\n')
            saida += "  ";
    }
    return saida;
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
            texto += c.sequenciador + "/" + c.entrada + " " + valor(c.valorAntigo, "(sem registro)") + " -> "
                + std::to_string(c.valorNovo) + (Desce(c) ? " (desceu)" : "");
            break;
        case Situacao::NaoEncontrada: texto += "não encontrada"; break;
        case Situacao::Falhou: texto += "erro: " + campo(c.erro); break;
        }
        texto += "\n";
    }
    return texto;
}

fs::path GravarRegistro(const ResumoDaAtualizacao& resumo, const std::vector<fs::path>& pastas)
{
    const DataHoraLocal agora = AgoraLocal();
    const std::string conteudo = paraOArquivo(TextoDoRegistro(resumo, agora));
    std::string falhas;
    for (const fs::path& pasta : pastas) {
        std::error_code erro;
        fs::create_directories(pasta, erro);
        fs::path arquivo;
        for (int repeticao = 1; repeticao < 100; ++repeticao) {
            arquivo = pasta / nomeDoArquivo(agora, resumo.programa, repeticao);
            if (!fs::exists(arquivo, erro))
                break;
        }
        {
            std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
            saida << conteudo;
            saida.close();
            if (saida) {
                removerAntigos(pasta);
                return arquivo;
            }
        }
        std::error_code ignorado;
        fs::remove(arquivo, ignorado);
        falhas += (falhas.empty() ? "" : ", ") + pasta.string();
    }
    throw std::runtime_error("não foi possível gravar o registro da atualização em " + (falhas.empty() ? "nenhuma pasta" : falhas));
}
