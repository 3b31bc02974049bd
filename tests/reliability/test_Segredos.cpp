// The password never shows: not in a box, the run log, the labels, nor a statement sent.
#include "Confiabilidade.h"
#include "Casos.h"
#include "TextoAnsi.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Writes two upper-case digits per byte, high half first, so "Qv" gives 5176. Reading each char as
// unsigned keeps bytes from 0x80 up, as in "Ç", from becoming negative indexes into digitos.
std::string Hex(const std::string& bytes)
{
    static constexpr char digitos[] = "0123456789ABCDEF";
    std::string saida;
    for (unsigned char b : bytes) {
        saida += digitos[b >> 4];
        saida += digitos[b & 0xF];
    }
    return saida;
}

struct Caso {
    const char* descricao;
    std::string senha; // UTF-8; made unique per run, so that an earlier run's log cannot match
    // False creates the account with the password "outra", so logging in with senha is refused.
    bool contaComEssaSenha;
    std::vector<std::string> tabelas;
};

const Caso kCasos[] = {
    { "refused login", "Qv-Segredo-7f3a9", false, kTabelasDaAtualizacao },
    { "refused login, accented password tried in both forms", "Sigilo-Çédula-91", false, kTabelasDaAtualizacao },
    { "a run that fails after a good login", "Qv-Segredo-7f3a9", true,
        { kTabelasDaAtualizacao[0], kTabelasDaAtualizacao[1], kTabelasDaAtualizacao[2], kTabelasDaAtualizacao[3],
            "create table paf_req25_r06 (id int)" } },
};

class Segredos : public ::testing::TestWithParam<Caso> {};

} // namespace

TEST_P(Segredos, ThePasswordAppearsInNoBoxNoLogAndNoStatement)
{
    const Caso& c = GetParam();
    BancoDeTeste banco;
    banco.exec(c.tabelas);
    // The last eight characters of the database's name tie the password and the account to this
    // run. The name must have at least eight, or the subtraction wraps and substr throws.
    const std::string unico = banco.nome().substr(banco.nome().size() - 8);
    const std::string senha = c.senha + "-" + unico;
    Connection admin;
    admin.open(banco.settings());
    const std::string usuario = "qv_seg_" + unico;
    admin.execute("create user '" + usuario + "'@'%' identified by '" + (c.contaComEssaSenha ? senha : "outra") + "'");
    admin.execute("grant all on " + banco.nome() + ".* to '" + usuario + "'@'%'");

    ConnectionSettings s = banco.settings();
    s.user = usuario;
    // "Ç" is the two bytes C3 87 in UTF-8 and the single byte C7 in Windows-1252, so a search for
    // one form would miss the other.
    const std::string senhaAnsi = Utf8ParaCp1252(senha).value();
    // Scrambled from its Windows-1252 bytes, as the store's files are.
    const std::string ini = ArquivoIni(s, senhaAnsi, "1");
    // The 6 is the length of "senha=", so the scrambled text starts right after the equals sign
    // and ends before the line's carriage return.
    const auto inicio = ini.find("senha=") + 6;
    const std::string cifrada = ini.substr(inicio, ini.find('\r', inicio) - inicio);
    {
        JanelaDeTeste j(ini, s.port);
        FechaNaoEncontradas modais;
        ASSERT_TRUE(Atualizar(*j.janela));
        // With no box shown, the loop over the boxes would have nothing to examine and the test
        // would prove less than it claims.
        ASSERT_GE(j.caixas.mostradas.size(), 1U) << "each case ends in an error";

        QStringList vistos = { j.janela->ListTables->toPlainText(), j.janela->LblFilial->text(),
            j.janela->LblTabelas->text(), j.janela->windowTitle() };
        for (const auto& caixa : j.caixas.mostradas)
            vistos << caixa.titulo << caixa.texto;
        // The scrambled text from the settings is forbidden on screen too, along with the readable
        // password.
        const QString proibidos[] = { QString::fromStdString(senha), QString::fromLatin1(senhaAnsi),
            QString::fromStdString(cifrada) };
        for (const QString& visto : vistos) {
            for (const QString& proibido : proibidos)
                EXPECT_FALSE(visto.contains(proibido)) << visto.toStdString();
        }
    }

    // Other sessions' statements, searched for either form of the password.
    for (const std::string& forma : { senha, senhaAnsi }) {
        // This session is left out because its own create user statement may carry the password.
        // The others are searched as bytes, so neither character set nor letter case affects the
        // match, and the hexadecimal form keeps the readable password out of this query.
        const ResultRows r = admin.query("select count(*) from mysql.general_log where thread_id <> "
            + std::to_string(admin.threadId()) + " and locate(0x" + Hex(forma) + ", cast(argument as binary)) > 0");
        EXPECT_EQ(r.rows.at(0).at(0).toText(), "0");
    }
    // Accounts belong to the server and not to a database, so this one needs a drop of its own.
    admin.execute("drop user '" + usuario + "'@'%'");
}

INSTANTIATE_TEST_SUITE_P(, Segredos, ::testing::ValuesIn(kCasos), PelaDescricao());
