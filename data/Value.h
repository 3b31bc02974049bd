#pragma once

#include <cstdint>
#include <string>
#include <variant>

// A field value as a data set delivers it.
class Value {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };

    Value() = default;
    Value(Null) : dado_(Null{}) {}
    Value(std::int32_t v) : dado_(v) {}
    Value(std::int64_t v) : dado_(v) {}
    Value(std::string v) : dado_(std::move(v)) {}
    Value(const char* v) : dado_(std::string(v)) {}

    static Value null() { return Value(Null{}); }

    bool isEmpty() const { return std::holds_alternative<std::monostate>(dado_); }
    bool isNull() const { return std::holds_alternative<Null>(dado_); }

    // Empty and NULL give the empty text; numbers give their decimal form.
    std::string toText() const;
    // Empty and NULL give 0; a text must be decimal digits with an optional sign,
    // within the 64-bit range, or ErroConversao is raised.
    std::int64_t toInt64() const;

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, Null, std::int32_t, std::int64_t, std::string> dado_;
};

// Strict decimal reading shared by Value and the field checks.
std::int64_t TextoParaInt64(const std::string& texto);
