// TLS as the settings file asks for it: by default a self-signed store server is reached as
// before; "tls=exigir" refuses a server without TLS or with a certificate nobody vouches for.
#include "Erros.h"
#include "ServidorDeTeste.h"
#include "RedePropria.h"
#include "ServidorPrivado.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Certificado {
    // For 127.0.0.1 and the given addresses too.
    explicit Certificado(const std::string& outrosEnderecos = "")
    {
        const std::string comando = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                                    " -addext subjectAltName=IP:127.0.0.1"
            + outrosEnderecos + " -keyout '" + chave.string() + "' -out '" + certificado.string() + "' >/dev/null 2>&1";
        if (std::system(comando.c_str()) != 0)
            throw std::runtime_error("openssl could not make the test certificate");
    }
    DiretorioTemporario pasta;
    std::filesystem::path chave = pasta.caminho() / "chave.pem";
    std::filesystem::path certificado = pasta.caminho() / "certificado.pem";
};

// The cipher of c's session, from the second column of the status row. An unencrypted session has
// an empty value there, and a missing row gives the same result.
std::string Cifra(Connection& c)
{
    const ResultRows r = c.query("show session status like 'Ssl_cipher'");
    return r.rows.empty() ? std::string() : r.rows[0][1].toText();
}

} // namespace

TEST(Tls, TheSettingsFileDecidesWhetherTheCertificateIsChecked)
{
    const Certificado cert;
    ServidorPrivado comTls(
        std::vector<std::string> { "--ssl-cert=" + cert.certificado.string(), "--ssl-key=" + cert.chave.string() });
    ServidorPrivado semTls;

    struct Caso {
        const char* descricao;
        ServidorPrivado& servidor;
        bool exigir;
        std::string ca;
        std::string erroContem; // empty: connects
    };
    const Caso casos[] = {
        { "default, self-signed server", comTls, false, "", "" },
        { "default, server without TLS", semTls, false, "", "" },
        { "required, certificate from an unknown authority", comTls, true, "", "TLS/SSL error" },
        { "required, certificate given as the authority", comTls, true, cert.certificado.string(), "" },
        { "required, server without TLS", semTls, true, "", "SSL" },
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        ConnectionSettings s = c.servidor.settings();
        s.requireTls = c.exigir;
        s.tlsCa = c.ca;
        Connection conexao;
        const std::string erro = MensagemDe([&] { conexao.open(s); });
        if (c.erroContem.empty()) {
            EXPECT_EQ(erro, "(nothing raised)");
            // Only the required rows promise encryption; the default ones may connect either way,
            // so their cipher is not looked at.
            if (c.exigir) {
                EXPECT_FALSE(Cifra(conexao).empty()) << "connected without TLS";
            }
        } else {
            EXPECT_NE(erro.find(c.erroContem), std::string::npos) << erro;
        }
    }
}

// MySQL's default login sends the password itself on a login its cache does not know: over TLS
// it goes inside the encrypted link, the first time and once cached.
TEST(Tls, CachingSha2PasswordLogsInOverTlsFirstAndCached)
{
    const Certificado cert;
    ServidorPrivado servidor(
        std::vector<std::string> { "--ssl-cert=" + cert.certificado.string(), "--ssl-key=" + cert.chave.string() });
    // Logs in with the same account as the loop below, which leaves that login in the server's
    // cache. The flush has to come after it, or the loop's first login would already be a cached
    // one.
    Connection admin;
    admin.open(servidor.settings());
    const std::string versao = admin.query("select version()").rows.at(0).at(0).toText();
    if (versao.find("MariaDB") != std::string::npos)
        GTEST_SKIP() << "caching_sha2_password is MySQL's (" << versao << ")";
    // Forgets the cached logins.
    admin.execute("flush privileges");

    ConnectionSettings s = servidor.settings();
    s.requireTls = true;
    s.tlsCa = cert.certificado.string();
    for (const char* vez : { "first login", "cached login" }) {
        SCOPED_TRACE(vez);
        Connection conexao;
        ASSERT_EQ(MensagemDe([&] { conexao.open(s); }), "(nothing raised)");
        EXPECT_FALSE(Cifra(conexao).empty()) << "connected without TLS";
        // current_user() gives the user@host of the account matched, so this row is the account
        // just logged in, and its plugin shows that the login really used caching_sha2_password.
        EXPECT_EQ(conexao.query("select plugin from mysql.user where concat(user, '@', host) = current_user()")
                      .rows.at(0)
                      .at(0)
                      .toText(),
            "caching_sha2_password");
    }
}

// A link cut under TLS fails the waiting read with a TLS error: it is the lost link all the same,
// which the program tells and acts on as on a plain link.
TEST(Tls, ACutLinkUnderTlsIsTheLostLink)
{
    // Every address a network of a test's own can have (RedePropria: 10.213.<n>.2).
    std::string enderecos;
    for (int n = 0; n < 256; ++n)
        enderecos += ",IP:10.213." + std::to_string(n) + ".2";
    const Certificado cert(enderecos);
    ServidorEmRedePropria servidor(
        std::vector<std::string> { "--ssl-cert=" + cert.certificado.string(), "--ssl-key=" + cert.chave.string() });
    ConnectionSettings s = servidor.settings();
    s.requireTls = true;
    s.tlsCa = cert.certificado.string();
    Connection conexao;
    conexao.open(s);
    ASSERT_FALSE(Cifra(conexao).empty()) << "connected without TLS";
    servidor.Cortar();
    try {
        conexao.query("select sleep(120)");
        FAIL() << "the query ended on a cut link";
    } catch (const ErroDoServidor& e) {
        EXPECT_TRUE(e.SemLigacao()) << e.codigo() << ": " << e.what();
        EXPECT_STREQ(e.what(), "Lost connection to server during query");
    }
    EXPECT_FALSE(conexao.isAlive());
}
