#pragma once

#include "DataHoraLocal.h"
#include "TextoDasLojas.h"

#include <string>
#include <vector>

// A folder's run as one page that a browser opens from a USB stick: nothing fetched, its one
// script inline. The totals at the top, then the closing table's rows in its order (failures
// first), each with its outcome, counters, time, error and record file; a click on a column's
// head sorts by it, and "#ordenar=N" in the address sorts by column N on opening.
std::string RelatorioHtml(const std::vector<FimDaLoja>& fins, const DataHoraLocal& quando);
