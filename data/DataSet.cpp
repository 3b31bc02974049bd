/*
 * Runs a SQL text with named parameters and keeps the whole result in memory, with a cursor over
 * its rows. Values given to setParam() take effect when open() calls run(), so a change made while
 * open shows only after refresh().
 */
#include "DataSet.h"

#include "Erros.h"

#include <algorithm>
#include <cctype>

namespace {

// Column and parameter names ignore case, so ":ID" and ":id" share one value. The unsigned char
// matters, as tolower() is undefined for negative values.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

DataSet::DataSet(std::string nome, Connection* conexao)
    : nome_(std::move(nome))
    , conexao_(conexao)
{
}

void DataSet::setParam(const std::string& nome, std::string valorTexto)
{
    for (auto& [chave, valor] : parametros_) {
        if (sameName(chave, nome)) {
            valor = std::move(valorTexto);
            return;
        }
    }
    parametros_.emplace_back(nome, std::move(valorTexto));
}

ResultRows DataSet::run() const
{
    if (conexao_ == nullptr)
        throw ErroGeral(nome_ + ": No connection");
    // Without parameters the text goes out unchanged, and a ':' in it means nothing special.
    if (parametros_.empty())
        return conexao_->query(sql_);

    // Turn ":nome" markers outside quoted text into '?' and bind their values in order.
    std::string texto;
    std::vector<Value> valores;
    char aspa = 0;
    for (std::size_t i = 0; i < sql_.size(); ++i) {
        const char c = sql_[i];
        // A doubled quote closes and at once reopens the text, so ':x' in 'it''s :x' is still left
        // alone.
        if (aspa != 0) {
            if (c == aspa)
                aspa = 0;
        } else if (c == '\'' || c == '"' || c == '`') {
            aspa = c;
        } else if (c == ':' && i + 1 < sql_.size() && isNameChar(sql_[i + 1])) {
            std::size_t fim = i + 1;
            while (fim < sql_.size() && isNameChar(sql_[fim]))
                ++fim;
            const std::string nome = sql_.substr(i + 1, fim - i - 1);
            auto p = std::find_if(parametros_.begin(), parametros_.end(),
                [&](const auto& par) { return sameName(par.first, nome); });
            if (p == parametros_.end())
                throw ErroGeral(nome_ + ": Parameter '" + nome + "' has no value");
            // Bound once per occurrence: "a = :id or b = :id" becomes "a = ? or b = ?" with the
            // value twice.
            valores.emplace_back(p->second);
            texto += '?';
            // The loop's own increment then lands on the character after the name.
            i = fim - 1;
            continue;
        }
        texto += c;
    }
    return conexao_->query(texto, valores);
}

void DataSet::open()
{
    if (aberto_)
        return;
    // Runs before any member changes, so a failing query leaves the dataset closed.
    ResultRows resultado = run();
    colunas_ = std::move(resultado.columns);
    linhas_ = std::move(resultado.rows);
    atual_ = 0;
    aberto_ = true;
}

void DataSet::close()
{
    aberto_ = false;
    colunas_.clear();
    linhas_.clear();
    atual_ = 0;
}

void DataSet::refresh()
{
    requireOpen();
    // Parameters survive, the cursor returns to the first row, and a failing query leaves the
    // dataset closed.
    close();
    open();
}

void DataSet::requireOpen() const
{
    if (!aberto_)
        throw ErroGeral(nome_ + ": Cannot perform this operation on a closed dataset");
}

void DataSet::first()
{
    requireOpen();
    atual_ = 0;
}

void DataSet::next()
{
    requireOpen();
    if (atual_ < linhas_.size())
        ++atual_;
}

bool DataSet::eof() const
{
    return !aberto_ || atual_ >= linhas_.size();
}

int DataSet::columnIndex(std::string_view coluna) const
{
    for (std::size_t i = 0; i < colunas_.size(); ++i) {
        if (sameName(colunas_[i].name, coluna))
            return static_cast<int>(i);
    }
    return -1;
}

Value DataSet::field(std::string_view coluna) const
{
    // Comes before the name lookup, so with no rows even an unknown column gives an empty Value.
    if (!aberto_ || linhas_.empty())
        return {};
    const int indice = columnIndex(coluna);
    if (indice < 0)
        throw ErroGeral(nome_ + ": Field '" + std::string(coluna) + "' not found");
    // Past the last row the cursor stays on it.
    return linhas_[std::min(atual_, linhas_.size() - 1)][static_cast<std::size_t>(indice)];
}

Value DataSet::fieldAt(std::size_t indice) const
{
    if (!aberto_ || linhas_.empty())
        return {};
    if (indice >= colunas_.size())
        throw ErroGeral(nome_ + ": Field index out of range");
    // With 3 rows and the cursor at 3, min(3, 2) reads the last row.
    return linhas_[std::min(atual_, linhas_.size() - 1)][indice];
}
