/*
 * Each test runs a step on TEsperaPeloServidor and lets the Qt event loop turn until the outcome
 * reaches the callback. The callback moves its DesfechoDoPasso into an optional on the test's
 * stack, and qWaitFor polls that optional for up to 5 seconds. One test holds a step open while a
 * second is tried, the other lets a step throw.
 */
#include "EsperaPeloServidor.h"

#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

TEST(EsperaPeloServidor, ASecondStepWhileOneIsInProgressIsRefusedAndTheFirstEndsWithItsValue)
{
    TEsperaPeloServidor espera;
    // The first step blocks on this future, so it cannot end before the second Iniciar has been
    // tried.
    std::promise<void> soltar;
    std::shared_future<void> solta = soltar.get_future().share();
    std::optional<DesfechoDoPasso<int>> primeiro;
    espera.Iniciar<int>(
        "servidor", [solta] { solta.wait(); return 42; },
        [&](DesfechoDoPasso<int> d) { primeiro = std::move(d); });
    ASSERT_TRUE(espera.EmCurso());

    bool segundoRodou = false;
    bool segundoTerminou = false;
    EXPECT_THROW(espera.Iniciar<int>(
                     "servidor", [&] { segundoRodou = true; return 7; },
                     [&](DesfechoDoPasso<int>) { segundoTerminou = true; }),
        std::logic_error);
    EXPECT_TRUE(espera.EmCurso());

    soltar.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return primeiro.has_value(); }, 5000));
    EXPECT_EQ(primeiro->valor, 42);
    EXPECT_FALSE(primeiro->erro);
    EXPECT_FALSE(espera.EmCurso());
    EXPECT_FALSE(segundoRodou);
    EXPECT_FALSE(segundoTerminou);
}

TEST(EsperaPeloServidor, WhatTheStepRaisesComesBackInPlaceOfItsValue)
{
    TEsperaPeloServidor espera;
    std::optional<DesfechoDoPasso<int>> desfecho;
    espera.Iniciar<int>(
        "servidor", []() -> int { throw std::runtime_error("Lost connection to server"); },
        [&](DesfechoDoPasso<int> d) { desfecho = std::move(d); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return desfecho.has_value(); }, 5000));
    EXPECT_FALSE(desfecho->valor);
    ASSERT_TRUE(desfecho->erro);
    try {
        // Rethrowing is how the type and text held by erro are read; another type would escape the
        // catch and fail the test.
        std::rethrow_exception(desfecho->erro);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Lost connection to server");
    }
}
