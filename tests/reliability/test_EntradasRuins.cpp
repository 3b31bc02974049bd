// Bad settings files and awkward passwords: a clear error or the documented default, and
// nothing in the database changed.
#include "Confiabilidade.h"
#include "Casos.h"
#include "ChaveSenha.h"
#include "Cifra.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace std::string_literals;

// Read before the window opens and again at the end of the test; any difference between the two
// readings fails it.
const std::vector<std::string> kTabelasVistas = { "filial", "sequenciador", "sequenciador64", "clientes", "dependentes" };

std::string Lixo(std::size_t tamanho)
{
    // The seed is fixed and the standard specifies this generator's output, so each run gets the
    // same junk and a failure can be repeated.
    std::mt19937 gerador(20240611);
    std::string bytes(tamanho, '\0');
    // The values cover 0 to 255, so the junk may hold zero bytes, line breaks and brackets, which
    // a reader of text lines may trip over.
    for (char& c : bytes)
        c = static_cast<char>(gerador() % 256);
    return bytes;
}

// The server's own wording for a refused login. YES means that the client sent a password and NO
// that it sent none, so the expected text also tells whether senha gave an empty password.
std::string NegadoPara(const std::string& usuario, bool comSenha)
{
    return "Access denied for user '" + usuario + "'@'127.0.0.1' (using password: " + (comSenha ? "YES" : "NO") + ")";
}

// A text literal for a statement of the test's own.
std::string Literal(const std::string& texto)
{
    std::string saida = "'";
    for (char c : texto) {
        // A quote or backslash is doubled, as both are special inside a MySQL string literal: it's
        // becomes 'it''s'.
        if (c == '\'' || c == '\\')
            saida += c;
        saida += c;
    }
    return saida + "'";
}

// 1 << 20 is 1,048,576 characters. The string is built once and shared by the rows that need an
// oversized line or value.
const std::string kLinhaLonga(1 << 20, 'x');

// The file's text for s with senha as the file holds it, CRLF or another line end.
std::string Ini(const ConnectionSettings& s, const std::string& senha, const std::string& fimDeLinha = "\r\n")
{
    return ArquivoIniCifrado(s, senha, "1", fimDeLinha);
}

// A row's settings file and the error of start-up it gives; empty when it connects and shows the branch.
struct Arquivo {
    // No value means that there is no file at all, which is a different case from an empty string,
    // a file of no bytes.
    std::optional<std::string> ini;
    std::string erro;
};

using S = const ConnectionSettings&;
using C = const std::string&;

// Each row is made for the database of its own test: s, and its password scrambled.
struct Caso {
    const char* descricao;
    // A plain function pointer is enough because the lambdas capture nothing. The test calls it
    // once its database exists, since the settings and the scrambled password are not known when
    // the table is built.
    Arquivo (*montar)(S s, C cifrada);
};

// The senha rows follow its reading in pairs of hexadecimal digits. "ZZ" replaces the first pair
// and "G1" comes after a whole valid value, and each is named in the error. "A" has no full pair
// and fails as '$'. "ABC" gives the pair AB and drops the C, so a wrong password is sent and the
// server answers YES. Blanks and control characters count as no password, hence NO.
const Caso kArquivos[] = {
    { "missing: the defaults are tried", [](S, C) { return Arquivo { std::nullopt, NegadoPara("root", false) }; } },
    { "empty", [](S, C) { return Arquivo { "", NegadoPara("root", false) }; } },
    { "binary junk", [](S, C) { return Arquivo { Lixo(64 * 1024), NegadoPara("root", false) }; } },
    { "binary junk before the sections", [](S s, C cifrada) { return Arquivo { Lixo(4096) + "\n" + Ini(s, cifrada), "" }; } },
    { "byte-order mark, CRLF", [](S s, C cifrada) { return Arquivo { "\xEF\xBB\xBF" + Ini(s, cifrada), "" }; } },
    { "LF, no line break at the end",
        [](S s, C cifrada) { return Arquivo { Ini(s, cifrada, "\n").substr(0, Ini(s, cifrada, "\n").size() - 1), "" }; } },
    { "a line of 1 MB", [](S s, C cifrada) { return Arquivo { "; " + kLinhaLonga + "\r\n" + Ini(s, cifrada), "" }; } },
    // The client cuts long names short, in its message and at the login.
    { "a host name of 1 MB",
        [](S, C) {
            return Arquivo { "[ip]\r\nlocal=" + kLinhaLonga + "\r\n", "Unknown server host '" + std::string(100, 'x') + "' (-2)" };
        } },
    { "a user name of 1 MB",
        [](S s, C cifrada) {
            return Arquivo { Ini({ s.host, s.database, kLinhaLonga, s.password, s.port }, cifrada),
                NegadoPara(std::string(128, 'x'), true) };
        } },
    { "a senha of 1 MB", [](S s, C) { return Arquivo { Ini(s, std::string(1 << 20, 'A')), NegadoPara(s.user, true) }; } },
    { "senha not hexadecimal",
        [](S s, C cifrada) { return Arquivo { Ini(s, "ZZ" + cifrada.substr(2)), "'$ZZ' is not a valid integer value" }; } },
    { "senha not hexadecimal further on",
        [](S s, C cifrada) { return Arquivo { Ini(s, cifrada + "G1"), "'$G1' is not a valid integer value" }; } },
    { "senha of one character", [](S s, C) { return Arquivo { Ini(s, "A"), "'$' is not a valid integer value" }; } },
    { "senha of three characters", [](S s, C) { return Arquivo { Ini(s, "ABC"), NegadoPara(s.user, true) }; } },
    { "senha of odd length: its last character is never read",
        [](S s, C cifrada) { return Arquivo { Ini(s, cifrada + "7"), "" }; } },
    { "senha of blanks only", [](S s, C) { return Arquivo { Ini(s, "    "), NegadoPara(s.user, false) }; } },
    { "senha of blanks and control characters",
        [](S s, C) { return Arquivo { Ini(s, " \x01\x02\x1F "), NegadoPara(s.user, false) }; } },
};

class EntradasRuins : public ::testing::TestWithParam<Caso> {};

struct Senha {
    const char* descricao;
    // The plain password, used both to create the account and to write the settings file, so the
    // two must agree character for character.
    std::string senha;
};

// These characters have a meaning in a settings file or in SQL. Blanks at the ends and the outer
// quotes of the last row belong to the password, and losing them would make the login fail.
const Senha kSenhas[] = {
    { "blanks around and in between", "  blanks around and in between  " },
    { "single and double quotes", "single ' and double \" quotes" },
    { "semicolons", "semi;colons;--" },
    { "all of them", "all of them: ' \" ; = [ip] # \\ \t end" },
    { "quoted", "\"quoted\"" },
};

class EntradasRuinsSenhas : public ::testing::TestWithParam<Senha> {};

} // namespace

TEST_P(EntradasRuins, SettingsFilesGiveAClearErrorOrTheDefaultAndChangeNothing)
{
    BancoDeTeste banco;
    banco.exec(kTabelasDaAtualizacao);
    const ConnectionSettings s = banco.settings();
    // The row is built here because it needs this database's settings and the password scrambled
    // with the program's key.
    const Arquivo c = GetParam().montar(s, CifraTexto("E", s.password, ChaveSenha()));
    // Taken before the window is opened, so that a write made during start-up would show as well.
    const auto antes = Conteudo(banco, kTabelasVistas);
    // The port goes in beside the file, because a missing, empty or junk file cannot name one and
    // the default login must still reach the test server.
    JanelaDeTeste j(c.ini, s.port);

    if (c.erro.empty()) {
        EXPECT_TRUE(j.caixas.mostradas.empty()) << j.textosDasCaixas().join("|").toStdString();
        // The label holds text read from the database, so it proves that the connection works and
        // not merely that no error was shown.
        EXPECT_EQ(j.janela->LblFilial->text(), QString("Filial: 1 - Loja Um"));
    } else {
        // An assertion rather than an expectation, since the lines below index the list.
        ASSERT_EQ(j.caixas.mostradas.size(), 2U);
        EXPECT_EQ(j.caixas.mostradas[0].texto.toStdString(), c.erro);
        EXPECT_EQ(j.caixas.mostradas[0].icone, TCaixasDeMensagem::Icone::Nenhum);
        // A run tries once more, fails the same way, and sends nothing.
        ASSERT_TRUE(Atualizar(*j.janela));
        ASSERT_EQ(j.caixas.mostradas.size(), 3U);
        EXPECT_EQ(j.caixas.mostradas[2].icone, TCaixasDeMensagem::Icone::Parar);
        // Only the first c.erro.size() characters are compared, because a run's report may end in
        // a full stop that the start-up box does not have.
        EXPECT_EQ(j.caixas.mostradas[2].texto.left(static_cast<int>(c.erro.size())).toStdString(), c.erro);
        // An empty log shows that the run failed before it reached its first table.
        EXPECT_TRUE(j.janela->ListTables->toPlainText().isEmpty());
    }
    EXPECT_EQ(Conteudo(banco, kTabelasVistas), antes);
}

INSTANTIATE_TEST_SUITE_P(, EntradasRuins, ::testing::ValuesIn(kArquivos), PelaDescricao());

TEST_P(EntradasRuinsSenhas, PasswordsWithBlanksQuotesAndSemicolonsConnect)
{
    const std::string& senha = GetParam().senha;
    BancoDeTeste banco;
    const ConnectionSettings s = banco.settings();
    // The account is the server's, not the database's: named after the whole unique part of the name.
    const std::string usuario = "qv_pw_" + banco.nome().substr(banco.nome().size() - 11);
    // Literal keeps the quotes and backslashes of the password intact on the way to the server.
    // The account may only read this one database.
    banco.exec({ "create user '" + usuario + "'@'%' identified by " + Literal(senha),
        "grant select on " + banco.nome() + ".* to '" + usuario + "'@'%'" });
    DiretorioTemporario dir;
    const auto ini = dir.escrever("sistema_vora.ini", ArquivoIni({ s.host, s.database, usuario, senha, s.port }, senha));
    // The data module is used without a window, so that an error reaches the test as an exception
    // instead of a box.
    TDM dm;
    // MensagemDe turns the outcome into text, so a failed login prints its message instead of
    // ending the test.
    EXPECT_EQ(MensagemDe([&] { dm.LerIniEConectar(ini, "ip", s.port); }), "(nothing raised)");
    // current_user() names the account that the server matched, so the "@%" shows that the login
    // used the account made above and not some other entry.
    EXPECT_EQ(dm.RetornaValor("select current_user()", Value(), false).toText(), usuario + "@%");
    // The expectations above do not leave the test when they fail, so the account is still
    // dropped. It would otherwise outlive the database.
    banco.exec({ "drop user '" + usuario + "'@'%'" });
}

INSTANTIATE_TEST_SUITE_P(, EntradasRuinsSenhas, ::testing::ValuesIn(kSenhas), PelaDescricao());
