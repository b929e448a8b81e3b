#pragma once
// Handlers that record their calls, for binding into input maps.

#include <ostream>
#include <string>
#include <vector>

namespace InputTest {

struct Call {
    std::string handler;
    int value;
    bool operator==(const Call& other) const { return handler == other.handler && value == other.value; }
};

inline void PrintTo(const Call& call, std::ostream* out) {
    *out << call.handler << "(" << call.value << ")";
}

inline std::vector<Call>& calls() {
    static std::vector<Call> log;
    return log;
}

// Plain handlers of the three argument forms; the no-argument ones log -1.
inline void pressed() {
    calls().push_back({"pressed", -1});
}
inline void released() {
    calls().push_back({"released", -1});
}
inline void byteHandler(unsigned char v) {
    calls().push_back({"byte", v});
}
inline void intHandler(int v) {
    calls().push_back({"int", v});
}

// Member handlers, one of them virtual, that log which object was called.
struct Receiver {
    std::string id;
    explicit Receiver(std::string name) : id(std::move(name)) {}
    virtual ~Receiver() = default;
    void plain() { calls().push_back({id + ".plain", -1}); }
    void byte(unsigned char v) { calls().push_back({id + ".byte", v}); }
    virtual void value(int v) { calls().push_back({id + ".value", v}); }
};

struct DerivedReceiver : Receiver {
    using Receiver::Receiver;
    void value(int v) override { calls().push_back({id + ".derived", v}); }
};

} // namespace InputTest
