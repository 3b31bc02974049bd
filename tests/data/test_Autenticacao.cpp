#include "Casos.h"
#include "Connection.h"
#include "Plataforma.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// An account that logs in through the ed25519 plugin, as store servers may have; the client
// side of the plugin comes from the plugin/ folder beside the program.
class ContaEd25519 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(banco.valor("select plugin_status from information_schema.plugins where plugin_name = 'ed25519'"),
            "ACTIVE")
            << "The test server must load auth_ed25519 (scripts/test-server.sh does, from the folder that"
               " scripts/install-deps.sh fills)";
        ASSERT_TRUE(std::filesystem::exists(DiretorioDoPrograma() / "plugin" / "client_ed25519.so"))
            << "The build copies Connector/C's client plugins into plugin/ beside this test";
        banco.exec({ "create user '" + usuario + "'@'%' identified via ed25519 using password('" + senha + "')",
            "grant select on " + banco.nome() + ".* to '" + usuario + "'@'%'" });
    }

    void TearDown() override { banco.exec({ "drop user if exists '" + usuario + "'@'%'" }); }

    BancoDeTeste banco;
    const std::string usuario = banco.nome() + "_ed";
    const std::string senha = "Ed25519 da loja";
};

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

struct Caso {
    const char* descricao;
    bool senhaDaConta; // else another
};

const Caso kSenhas[] = { { "its own password", true }, { "another password", false } };

class ContaEd25519ComSenha : public ContaEd25519, public ::testing::WithParamInterface<Caso> {};

} // namespace

TEST_P(ContaEd25519ComSenha, LogsInWithItsPasswordAndIsRefusedWithAnother)
{
    const bool daConta = GetParam().senhaDaConta;
    ConnectionSettings s = banco.settings();
    s.user = usuario;
    s.password = daConta ? senha : "outra senha";
    const std::string esperado
        = daConta ? usuario + "@%" : "Access denied for user '" + usuario + "'@'127.0.0.1' (using password: YES)";
    EXPECT_EQ(QuemEntra(s), esperado) << "password '" << s.password << "'";
}

INSTANTIATE_TEST_SUITE_P(, ContaEd25519ComSenha, ::testing::ValuesIn(kSenhas), PelaDescricao());
