#pragma once

#include "UDM.h"

#include <cstdint>

// Sets the movement entry-number counter (nlanc) to the branch's greatest entry number.
class TAjusteNlanc {
public:
    TAjusteNlanc(TDM& dm, std::int32_t filial);

    // Raises on the first failing statement. When the new counter cannot be written after
    // the table was emptied, the old rows are put back before the server's error goes up.
    void Executar();

private:
    [[noreturn]] void Restaurar(DataSet& antigas, const std::string& erro);

    TDM& dm_;
    std::int32_t filial_;
};
