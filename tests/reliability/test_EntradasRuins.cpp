// Bad settings files and awkward passwords: a clear error or the documented default, and
// nothing in the database changed.
#include "Apoio.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::string_literals;

const std::vector<std::string> kTabelasVistas = { "filial", "sequenciador", "sequenciador64", "clientes", "dependentes" };

std::string Ini(const ConnectionSettings& s, const std::string& senha, const std::string& fimDeLinha = "\r\n")
{
    return "[ip]" + fimDeLinha + "local=" + s.servidor + fimDeLinha + "database=" + s.banco + fimDeLinha
        + "usuario=" + s.usuario + fimDeLinha + "senha=" + senha + fimDeLinha + "[FilialMatriz]" + fimDeLinha
        + "CodFisica=1" + fimDeLinha;
}

std::string Lixo(std::size_t tamanho)
{
    std::mt19937 gerador(20240611);
    std::string bytes(tamanho, '\0');
    for (char& c : bytes)
        c = static_cast<char>(gerador() % 256);
    return bytes;
}

std::string NegadoPara(const std::string& usuario, bool comSenha)
{
    return "Access denied for user '" + usuario + "'@'127.0.0.1' (using password: " + (comSenha ? "YES" : "NO") + ")";
}

// A text literal for a statement of the test's own.
std::string Literal(const std::string& texto)
{
    std::string saida = "'";
    for (char c : texto) {
        if (c == '\'' || c == '\\')
            saida += c;
        saida += c;
    }
    return saida + "'";
}

} // namespace

TEST(EntradasRuins, SettingsFilesGiveAClearErrorOrTheDefaultAndChangeNothing)
{
    // No case may change the database, so they all share one.
    BancoDeTeste banco;
    banco.exec(kTabelasDaExecucao);
    const ConnectionSettings s = banco.settings();
    const std::string cifrada = CifraTexto("E", s.senha, ChaveSenha());
    const std::string linhaLonga(1 << 20, 'x');
    const std::string semPadrao = NegadoPara("root", false);

    struct Caso {
        const char* descricao;
        std::optional<std::string> ini;
        std::string erro; // of start-up; empty when it connects and shows the branch
    };
    const Caso casos[] = {
        { "missing: the defaults are tried", std::nullopt, semPadrao },
        { "empty", "", semPadrao },
        { "binary junk", Lixo(64 * 1024), semPadrao },
        { "binary junk before the sections", Lixo(4096) + "\n" + Ini(s, cifrada), "" },
        { "byte-order mark, CRLF", "\xEF\xBB\xBF" + Ini(s, cifrada), "" },
        { "LF, no line break at the end", Ini(s, cifrada, "\n").substr(0, Ini(s, cifrada, "\n").size() - 1), "" },
        { "a line of 1 MB", "; " + linhaLonga + "\r\n" + Ini(s, cifrada), "" },
        // The client cuts long names short, in its message and at the login.
        { "a host name of 1 MB", "[ip]\r\nlocal=" + linhaLonga + "\r\n",
            "Unknown server host '" + std::string(100, 'x') + "' (-2)" },
        { "a user name of 1 MB", Ini({ s.servidor, s.banco, linhaLonga, s.senha, s.porta }, cifrada),
            NegadoPara(std::string(128, 'x'), true) },
        { "a senha of 1 MB", Ini(s, std::string(1 << 20, 'A')), NegadoPara(s.usuario, true) },
        { "senha not hexadecimal", Ini(s, "ZZ" + cifrada.substr(2)), "'$ZZ' is not a valid integer value" },
        { "senha not hexadecimal further on", Ini(s, cifrada + "G1"), "'$G1' is not a valid integer value" },
        { "senha of one character", Ini(s, "A"), "'$' is not a valid integer value" },
        { "senha of three characters", Ini(s, "ABC"), NegadoPara(s.usuario, true) },
        { "senha of odd length: its last character is never read", Ini(s, cifrada + "7"), "" },
        { "senha of blanks only", Ini(s, "    "), NegadoPara(s.usuario, false) },
        { "senha of blanks and control characters", Ini(s, " \x01\x02\x1F "), NegadoPara(s.usuario, false) },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        const auto antes = Conteudo(banco, kTabelasVistas);
        JanelaComIni j(c.ini, s.porta);

        if (c.erro.empty()) {
            EXPECT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
            EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial: 1 - Loja Um"));
        } else {
            ASSERT_EQ(j.caixas.mostradas.size(), 2U);
            EXPECT_EQ(j.caixas.mostradas[0].texto.toStdString(), c.erro);
            EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Nenhum);
            // A run tries once more, fails the same way, and sends nothing.
            ASSERT_TRUE(Atualizar(*j.janela));
            ASSERT_EQ(j.caixas.mostradas.size(), 3U);
            EXPECT_EQ(j.caixas.mostradas[2].icone, TCaixasDeMensagem::Icone::Parar);
            EXPECT_EQ(j.caixas.mostradas[2].texto.left(static_cast<int>(c.erro.size())).toStdString(), c.erro);
            EXPECT_TRUE(j.janela->ListTables->toPlainText().isEmpty());
        }
        EXPECT_EQ(Conteudo(banco, kTabelasVistas), antes);
    }
}

TEST(EntradasRuins, PasswordsWithBlanksQuotesAndSemicolonsConnect)
{
    BancoDeTeste banco;
    const ConnectionSettings s = banco.settings();
    const std::string senhas[] = {
        "  blanks around and in between  ",
        "single ' and double \" quotes",
        "semi;colons;--",
        "all of them: ' \" ; = [ip] # \\ \t end",
        "\"quoted\"",
    };
    int n = 0;
    for (const auto& senha : senhas) {
        SCOPED_TRACE(senha);
        const std::string usuario = "qv_pw" + std::to_string(n++) + "_" + banco.nome().substr(banco.nome().size() - 6);
        banco.exec({ "create user '" + usuario + "'@'%' identified by " + Literal(senha),
            "grant select on " + banco.nome() + ".* to '" + usuario + "'@'%'" });
        DiretorioTemporario dir;
        const auto ini = dir.escrever("sistema_vora.ini", Ini({ s.servidor, s.banco, usuario, senha, s.porta },
                                                              CifraTexto("E", senha, ChaveSenha())));
        TDM dm;
        EXPECT_EQ(MensagemDe([&] { dm.LerIniEConectar(ini, "ip", s.porta); }), "(nothing raised)");
        EXPECT_EQ(dm.RetornaValor("select current_user()", Value(), false).toText(), usuario + "@%");
        banco.exec({ "drop user '" + usuario + "'@'%'" });
    }
}
