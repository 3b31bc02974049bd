#include "RedePropria.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

// The fault tests take a cut for a pulled cable: silence until the client's own deadline, never
// an error from the network.
TEST(RedePropria, ACutLeavesAQueryWaitingAndAConnectUnanswered)
{
    ServidorEmRedePropria servidor;
    Connection c;
    c.open(servidor.settings());
    ASSERT_EQ(c.query("select 1").rows.at(0).at(0).toText(), "1");

    servidor.Cortar();
    auto consulta = std::async(std::launch::async, [&] { return MensagemDe([&] { c.query("select 2"); }); });
    EXPECT_EQ(consulta.wait_for(std::chrono::seconds(3)), std::future_status::timeout) << consulta.get();
    c.cancel();
    ASSERT_EQ(consulta.wait_for(std::chrono::seconds(10)), std::future_status::ready);

    Connection nova;
    const auto inicio = std::chrono::steady_clock::now();
    const std::string erro = MensagemDe([&] { nova.open(servidor.settings(), 2); });
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1900)) << erro;
    EXPECT_NE(erro.find("(110)"), std::string::npos) << erro; // ETIMEDOUT, neither refused nor unreachable

    servidor.Religar();
    Connection depois;
    depois.open(servidor.settings(), 10);
    EXPECT_EQ(depois.query("select 3").rows.at(0).at(0).toText(), "3");
}
