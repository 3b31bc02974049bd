// The login plugins of store servers, each on the server kind that has it; the client side of
// a plugin comes from the plugin/ folder beside the program.
#include "Casos.h"
#include "Connection.h"
#include "Diretorios.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct CasoDeConta {
    const char* descricao;
    bool doMySQL; // else MariaDB's
    // The account's creation, with %U for its name and %S for its password.
    std::string criacao;
    // The client plugin it needs beside the program; empty for one built into the library.
    std::string pluginDoCliente;
    // The server plugin that must be loaded; empty for one always there.
    std::string pluginDoServidor;
};

const CasoDeConta kContas[] = {
    { "mysql_native_password on MariaDB", false,
        "create user '%U'@'%' identified via mysql_native_password using password('%S')", "", "" },
    { "ed25519 on MariaDB", false, "create user '%U'@'%' identified via ed25519 using password('%S')",
        "client_ed25519", "ed25519" },
    // MySQL 9 has no mysql_native_password; caching_sha2_password is its default.
    { "caching_sha2_password on MySQL", true, "create user '%U'@'%' identified with caching_sha2_password by '%S'",
        "caching_sha2_password", "" },
};

std::string trocar(std::string texto, const std::string& marca, const std::string& valor)
{
    for (auto p = texto.find(marca); p != std::string::npos; p = texto.find(marca, p + valor.size()))
        texto.replace(p, marca.size(), valor);
    return texto;
}

// The server's name of the logged-in account, or the refusal.
std::string QuemEntra(const ConnectionSettings& s)
{
    Connection conexao;
    try {
        conexao.open(s);
    } catch (const std::exception& e) {
        return e.what();
    }
    return conexao.query("select current_user()").rows.at(0).at(0).toText();
}

class ContaDaLoja : public ::testing::TestWithParam<CasoDeConta> {
protected:
    void SetUp() override
    {
        const CasoDeConta& c = GetParam();
        if (banco.ehMySQL() != c.doMySQL)
            GTEST_SKIP() << c.descricao << ": not a plugin of this server kind (" << banco.valor("select version()") << ")";
        if (!c.pluginDoServidor.empty()) {
            ASSERT_EQ(banco.valor("select plugin_status from information_schema.plugins where plugin_name = '"
                          + c.pluginDoServidor + "'"),
                "ACTIVE")
                << "The test server must load " << c.pluginDoServidor << " (scripts/test-server.sh does)";
        }
        if (!c.pluginDoCliente.empty()) {
            ASSERT_TRUE(std::filesystem::exists(DiretorioDoPrograma() / "plugin" / (c.pluginDoCliente + ".so")))
                << "The build copies Connector/C's client plugins into plugin/ beside this test";
        }
        banco.exec({ trocar(trocar(c.criacao, "%U", usuario), "%S", senha),
            "grant select on " + banco.nome() + ".* to '" + usuario + "'@'%'" });
        // caching_sha2_password forgets its cached logins: the first one below is the full exchange.
        // Only there: MariaDB 10.5 refuses logins that arrive while it reloads its accounts.
        if (c.doMySQL)
            banco.exec({ "flush privileges" });
    }

    void TearDown() override
    {
        if (!IsSkipped())
            banco.exec({ "drop user if exists '" + usuario + "'@'%'" });
    }

    ConnectionSettings comSenha(const std::string& outraSenha) const
    {
        ConnectionSettings s = banco.settings();
        s.user = usuario;
        s.password = outraSenha;
        return s;
    }

    BancoDeTeste banco;
    const std::string usuario = banco.nome().substr(0, 24) + "_u";
    const std::string senha = "Senha da loja 1";
};

} // namespace

// Over TCP without TLS, as the stores connect: the first login and the next, which a server
// may answer from its cache; another password is refused with the server's message.
TEST_P(ContaDaLoja, LogsInWithItsPasswordFirstAndAgainAndIsRefusedWithAnother)
{
    EXPECT_EQ(QuemEntra(comSenha(senha)), usuario + "@%") << "first login";
    EXPECT_EQ(QuemEntra(comSenha(senha)), usuario + "@%") << "second login";
    EXPECT_EQ(QuemEntra(comSenha("outra senha")),
        "Access denied for user '" + usuario + "'@'127.0.0.1' (using password: YES)");
}

INSTANTIATE_TEST_SUITE_P(, ContaDaLoja, ::testing::ValuesIn(kContas), PelaDescricao());
