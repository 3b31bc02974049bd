#include "LinhaDeComando.h"

#include <fstream>

LeituraDasOpcoes LerOpcoes(const std::vector<std::string>& argumentos)
{
    LeituraDasOpcoes leitura;
    OpcoesDoConsole& o = leitura.opcoes;
    const std::pair<const char*, bool OpcoesDoConsole::*> chaves[] = {
        { "--nlanc", &OpcoesDoConsole::nlanc }, { "--previa", &OpcoesDoConsole::previa },
        { "--json", &OpcoesDoConsole::json }, { "--rapido", &OpcoesDoConsole::rapido },
        { "--help", &OpcoesDoConsole::ajuda }, { "-h", &OpcoesDoConsole::ajuda },
        { "--versao", &OpcoesDoConsole::versao }, { "--version", &OpcoesDoConsole::versao },
    };
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& a = argumentos[i];
        bool conhecida = false;
        for (const auto& [nome, campo] : chaves) {
            if (a == nome) {
                o.*campo = true;
                conhecida = true;
            }
        }
        if (conhecida)
            continue;
        if (a == "--ini" || a.rfind("--ini=", 0) == 0) {
            std::string arquivo = a == "--ini" ? (i + 1 < argumentos.size() ? argumentos[++i] : "") : a.substr(6);
            if (arquivo.empty())
                return { o, "--ini pede o caminho de um arquivo" };
            if (o.ini)
                return { o, "--ini foi dado mais de uma vez" };
            // The console's own encoding, as main() receives it.
            o.ini = std::filesystem::path(arquivo);
            continue;
        }
        return { o, a.rfind("-", 0) == 0 ? "opção desconhecida: " + a : "argumento inesperado: " + a };
    }
    return leitura;
}

std::string ProblemaDoArquivoIni(const std::filesystem::path& arquivo)
{
    const std::u8string nome = arquivo.u8string();
    const std::string texto(nome.begin(), nome.end());
    std::error_code erro;
    const auto situacao = std::filesystem::status(arquivo, erro);
    if (situacao.type() == std::filesystem::file_type::not_found)
        return "--ini: o arquivo " + texto + " não existe";
    const std::string ilegivel = "--ini: o arquivo " + texto + " não pode ser lido";
    // A folder opens on some systems and reads nothing.
    if (erro || !std::filesystem::is_regular_file(situacao))
        return ilegivel;
    // A file without the right to read does not open; one on a failing disk opens and fails.
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada)
        return ilegivel;
    entrada.peek();
    return entrada.bad() ? ilegivel : std::string();
}

std::string TextoDeAjuda()
{
    return "Uso: quorvel-cli [--ini ARQUIVO] [--nlanc] [--previa] [--json] [--rapido]\n"
           "\n"
           "Acerta os sequenciadores do banco de sistema_vora.ini como o botão Atualizar do\n"
           "Quorvel, com os mesmos comandos, e mostra as linhas que a janela mostra.\n"
           "\n"
           "  --ini ARQUIVO  lê este arquivo em vez de sistema_vora.ini da pasta do programa\n"
           "  --nlanc        ajusta também a Nlanc, sem perguntar\n"
           "  --previa       só calcula: mostra o valor atual e o novo de cada contador,\n"
           "                 marca os que desceriam e as tabelas não encontradas; não grava nada\n"
           "  --json         escreve em stdout um relatório JSON; o registro vai para stderr\n"
           "  --rapido       lê a última chave pelo índice onde isso dá o mesmo valor\n"
           "                 (também com [Quorvel] rapido=1 no arquivo, como a janela)\n"
           "  --versao       mostra a versão\n"
           "\n"
           "Código de saída:\n"
           "  0    concluída (a prévia: calculada sem erro em nenhuma tabela)\n"
           "  2    argumentos inválidos\n"
           "  3    filial não encontrada (CodFisica): nada foi enviado\n"
           "  4    sem conexão com o servidor ou login recusado: nada foi enviado\n"
           "  5    parada por um erro (a mensagem sai em stderr)\n"
           "  130  parada por Ctrl+C (o comando em curso é cancelado no servidor)\n"
           "\n"
           "Cada atualização deixa um arquivo na pasta registros ao lado do programa\n"
           "(ou na pasta de dados do usuário, quando essa não aceita gravação).\n";
}
