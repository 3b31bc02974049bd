#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

// A test name made of a row's description: each run of other characters becomes one '_', as
// GoogleTest takes only letters, digits and '_'.
inline std::string NomeDoCaso(std::string_view descricao)
{
    std::string nome;
    for (const char c : descricao) {
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            nome += c;
        else if (!nome.empty() && nome.back() != '_')
            nome += '_';
    }
    while (!nome.empty() && nome.back() == '_')
        nome.pop_back();
    return nome.empty() ? "vazio" : nome;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for a table whose rows have a descricao, so that
// each row passes or fails by name and one failing row hides no other.
struct PelaDescricao {
    template <typename Caso>
    std::string operator()(const ::testing::TestParamInfo<Caso>& info) const
    {
        return NomeDoCaso(info.param.descricao);
    }
};
