/*
 * Looks up a sequencer table's engine by name, whatever its case. DesfazEscritas and Motor both go
 * through Do, which fills a map from information_schema on the first call and answers from it
 * afterwards, so an engine changed later goes unnoticed by the same object.
 */
#include "MotoresDosSequenciadores.h"

#include <algorithm>
#include <cctype>

namespace {

std::string minusculas(std::string texto)
{
    std::transform(texto.begin(), texto.end(), texto.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

} // namespace

const TMotoresDosSequenciadores::MotorLido* TMotoresDosSequenciadores::Do(const std::string& sequenciador)
{
    if (!motores_) {
        std::map<std::string, MotorLido> lidos;
        const ResultRows r = conexao_.query(
            "select t.table_name, t.engine, e.transactions from information_schema.tables t"
            " left join information_schema.engines e on e.engine = t.engine"
            " where t.table_schema = database() and t.table_name in (\"sequenciador\", \"sequenciador64\")");
        for (const auto& linha : r.rows) {
            lidos[minusculas(linha.at(0).toText())]
                = { linha.at(1).isNull() ? "?" : linha.at(1).toText(), minusculas(linha.at(2).toText()) == "yes" };
        }
        // Set only once every row is in: if the query throws, motores_ stays unset and the next
        // call asks again.
        motores_ = std::move(lidos);
    }
    const auto achado = motores_->find(minusculas(sequenciador));
    // Points into the map, which is never refilled, so it stays valid as long as this object.
    return achado == motores_->end() ? nullptr : &achado->second;
}

bool TMotoresDosSequenciadores::DesfazEscritas(const std::string& sequenciador)
{
    const MotorLido* motor = Do(sequenciador);
    return motor != nullptr && motor->transacional;
}

std::string TMotoresDosSequenciadores::Motor(const std::string& sequenciador)
{
    const MotorLido* motor = Do(sequenciador);
    return motor == nullptr ? "?" : motor->nome;
}
