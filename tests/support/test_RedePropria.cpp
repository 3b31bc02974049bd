#include "RedePropria.h"
#include "ServidorDeTeste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>

namespace {

using Relogio = std::chrono::steady_clock;

double SegundosDesde(Relogio::time_point inicio)
{
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

} // namespace

// What the fault tests take for a pulled cable: silence, not an error.
TEST(RedePropria, ACutLeavesAQueryWaitingAndAConnectUnanswered)
{
    ServidorEmRedePropria servidor;
    Connection c;
    c.open(servidor.settings());
    ASSERT_EQ(c.query("select 1").linhas.at(0).at(0).toText(), "1");

    servidor.Cortar();
    auto consulta = std::async(std::launch::async, [&] { return MensagemDe([&] { c.query("select 2"); }); });
    EXPECT_EQ(consulta.wait_for(std::chrono::seconds(3)), std::future_status::timeout) << consulta.get();
    c.cancel();
    ASSERT_EQ(consulta.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::cout << "cancelled: " << consulta.get() << "\n";

    Connection nova;
    const auto inicio = Relogio::now();
    const std::string erro = MensagemDe([&] { nova.open(servidor.settings(), 2); });
    const double s = SegundosDesde(inicio);
    std::cout << "connect: " << erro << " after " << s << " s\n";
    EXPECT_GE(s, 1.5) << erro;

    servidor.Religar();
    Connection depois;
    depois.open(servidor.settings(), 10);
    EXPECT_EQ(depois.query("select 3").linhas.at(0).at(0).toText(), "3");
}
