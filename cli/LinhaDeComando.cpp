/*
 * Turns the command line into OpcoesDoConsole and checks a settings file named on purpose before
 * its values are used. LerOpcoes walks the arguments once, filling the options as it meets them,
 * and judges combinations only after the walk, so their order does not matter. LerIniNomeado goes
 * from the file's status to a trial read to its [ip] section and stops at the first problem. Both
 * report a mistake as a message in the struct they return, empty on success.
 */
#include "LinhaDeComando.h"

#include "IniFile.h"
#include "Utf8DoCaminho.h"

#include <fstream>
#include <optional>

// The first mistake ends the reading: the result then carries its message and the options read up
// to there, so a --json given before an unknown option is still set in it.
LeituraDasOpcoes LerOpcoes(const std::vector<std::string>& argumentos)
{
    LeituraDasOpcoes leitura;
    OpcoesDoConsole& o = leitura.opcoes;
    // Flags without a value, each paired with the member it turns on; two spellings may share a
    // member. Repeating one changes nothing, while the options with a value below are refused the
    // second time.
    const std::pair<const char*, bool OpcoesDoConsole::*> chaves[] = {
        { "--nlanc", &OpcoesDoConsole::nlanc }, { "--previa", &OpcoesDoConsole::previa },
        { "--json", &OpcoesDoConsole::json }, { "--rapido", &OpcoesDoConsole::rapido },
        { "--sem-descer", &OpcoesDoConsole::semDescer },
        { "--help", &OpcoesDoConsole::ajuda }, { "-h", &OpcoesDoConsole::ajuda },
        { "--versao", &OpcoesDoConsole::versao }, { "--version", &OpcoesDoConsole::versao },
    };
    // Kept as text until the loop ends, because --lojas may come after it. It also tells whether
    // the option was given at all, which o.paralelo cannot, since it starts at its default.
    std::optional<std::string> paralelo;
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
        // "--opcao VALOR" or "--opcao=VALOR"; nothing when a is not that option.
        const auto valorDe = [&](const std::string& opcao) -> std::optional<std::string> {
            // The next argument is taken whatever it looks like, and i moves past it: "--ini
            // --json" names a file called --json. With no argument left the value is empty, which
            // each option's own check refuses.
            if (a == opcao)
                return i + 1 < argumentos.size() ? argumentos[++i] : "";
            // The "=" is part of the match, so "--inicio" is not taken for --ini; "--ini=a=b"
            // gives "a=b" and "--ini=" an empty value.
            if (a.rfind(opcao + "=", 0) == 0)
                return a.substr(opcao.size() + 1);
            return std::nullopt;
        };
        if (const auto arquivo = valorDe("--ini")) {
            if (arquivo->empty())
                return { o, "--ini pede o caminho de um arquivo" };
            if (o.ini)
                return { o, "--ini foi dado mais de uma vez" };
            // The console's own encoding, as main() receives it.
            o.ini = std::filesystem::path(*arquivo);
            continue;
        }
        if (const auto pasta = valorDe("--lojas")) {
            if (pasta->empty())
                return { o, "--lojas pede o caminho de uma pasta" };
            if (o.lojas)
                return { o, "--lojas foi dado mais de uma vez" };
            o.lojas = std::filesystem::path(*pasta);
            continue;
        }
        if (const auto pagina = valorDe("--relatorio")) {
            if (pagina->empty())
                return { o, "--relatorio pede o caminho de uma página (.html)" };
            if (o.relatorio)
                return { o, "--relatorio foi dado mais de uma vez" };
            o.relatorio = std::filesystem::path(*pagina);
            continue;
        }
        if (const auto numero = valorDe("--paralelo")) {
            if (paralelo)
                return { o, "--paralelo foi dado mais de uma vez" };
            paralelo = *numero;
            continue;
        }
        // Nothing above claimed a: a leading "-" makes it an unknown option, so a flag written
        // with a value, such as "--json=1", ends here too.
        return { o, a.rfind("-", 0) == 0 ? "opção desconhecida: " + a : "argumento inesperado: " + a };
    }
    if (o.ini && o.lojas)
        return { o, "--ini e --lojas não vão juntos: cada loja da pasta tem o seu arquivo" };
    if (o.relatorio && !o.lojas)
        return { o, "--relatorio só vale com --lojas" };
    if (paralelo) {
        if (!o.lojas)
            return { o, "--paralelo só vale com --lojas" };
        const std::string fora = "--paralelo pede um número de 1 a " + std::to_string(kMaximoDeLojasAoMesmoTempo);
        // Three digits at most, so std::stoul can neither throw nor overflow: "007" passes as 7,
        // "0008" is refused for its length, "+4" for its sign. 0 and 257 to 999 get through here
        // and fail the range test below.
        if (paralelo->empty() || paralelo->size() > 3
            || paralelo->find_first_not_of("0123456789") != std::string::npos)
            return { o, fora };
        o.paralelo = std::stoul(*paralelo);
        if (o.paralelo < 1 || o.paralelo > kMaximoDeLojasAoMesmoTempo)
            return { o, fora };
    }
    return leitura;
}

IniNomeado LerIniNomeado(const std::filesystem::path& arquivo)
{
    const std::string texto = Utf8DoCaminho(arquivo);
    std::error_code erro;
    const auto situacao = std::filesystem::status(arquivo, erro);
    // Tested before erro, which status may set for a missing path as well; the other order would
    // call the file unreadable.
    if (situacao.type() == std::filesystem::file_type::not_found)
        return { {}, "o arquivo " + texto + " não existe" };
    const IniNomeado ilegivel { {}, "o arquivo " + texto + " não pode ser lido" };
    // A folder opens on some systems and reads nothing.
    if (erro || !std::filesystem::is_regular_file(situacao))
        return ilegivel;
    // A file without the right to read does not open; one on a failing disk opens and fails.
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada)
        return ilegivel;
    // Opening alone does not prove that reading works: peek forces a first read, so that a failing
    // one sets bad(). An empty file only reaches its end, and goes on to be refused for having no
    // [ip].
    entrada.peek();
    if (entrada.bad())
        return ilegivel;
    const IniFile ini(arquivo);
    // Without it every connection key takes its default, and those reach another database.
    if (!ini.TemSecao("ip"))
        return { {}, "o arquivo " + texto + " não tem a seção [ip]" };
    return { ConfiguracaoDe(ini), {} };
}

// Written out by hand: the 8 of --paralelo, the option names and the exit codes repeat
// kLojasAoMesmoTempo, LerOpcoes and CodigoDeSaida, and must change with them.
std::string TextoDeAjuda()
{
    return "Uso: quorvel-cli [--ini ARQUIVO] [--nlanc] [--previa] [--json] [--rapido] [--sem-descer]\n"
           "     quorvel-cli --lojas PASTA [--paralelo N] [--nlanc] [--previa] [--json] [--rapido]\n"
           "                 [--sem-descer] [--relatorio PAGINA.html]\n"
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
           "  --sem-descer   não grava um contador abaixo do que ele guarda: a tabela fica\n"
           "                 como está e a linha diz o valor dela e o que os dados dão\n"
           "                 (também com [Quorvel] descer=0 no arquivo, como a janela)\n"
           "  --lojas PASTA  atualiza cada loja da pasta: cada arquivo .ini dela é o\n"
           "                 sistema_vora.ini de uma loja, e o nome do arquivo é o da loja;\n"
           "                 mostra uma linha por loja e, no fim, um quadro com as que falharam\n"
           "                 primeiro; com --json, um objeto JSON por loja, um por linha\n"
           "  --paralelo N   quantas lojas ao mesmo tempo com --lojas (8 sem esta opção)\n"
           "  --relatorio PAGINA.html\n"
           "                 com --lojas, grava no fim uma página com o quadro das lojas, que\n"
           "                 abre em qualquer navegador, sem rede\n"
           "  --versao, --version\n"
           "                 mostra a versão\n"
           "  -h, --help     mostra este texto\n"
           "\n"
           "Código de saída:\n"
           "  0    concluída (a prévia: calculada sem erro em nenhuma tabela)\n"
           "  2    argumentos inválidos\n"
           "  3    filial não encontrada (CodFisica): nada foi enviado\n"
           "  4    sem conexão com o servidor ou login recusado: nada foi enviado\n"
           "  5    parada por um erro (a mensagem sai em stderr)\n"
           "  130  parada por Ctrl+C (o comando em curso é cancelado no servidor)\n"
           "  Com --lojas: 130 depois de um Ctrl+C; senão 0 quando todas concluíram, ou o\n"
           "  código da primeira loja, pela ordem dos nomes, que não concluiu.\n"
           "\n"
           "Cada atualização deixa um arquivo na pasta registros ao lado do programa\n"
           "(ou na pasta de dados do usuário, quando essa não aceita gravação).\n";
}
