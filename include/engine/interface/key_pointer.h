#pragma once
// A bindable input handler: nothing, a plain function or a member function
// of an object, each without argument, with an unsigned 8-bit argument or
// with an int argument. The record neither owns nor tracks the object: it
// must outlive every binding that holds it.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Engine {

struct TKeyPointer {
    enum Kind : std::int32_t {
        Unbound = 0,
        Function = 1,     // void f()
        FunctionByte = 2, // void f(unsigned char), called with the value's low byte
        FunctionInt = 3,  // void f(int)
        Member = 4,       // void C::f()
        MemberByte = 5,   // void C::f(unsigned char), called with the value's low byte
        MemberInt = 6,    // void C::f(int)
    };

    // The plain function, or the first word of a member-function pointer.
    std::uintptr_t function = 0;
    // The second word of a member-function pointer; not compared.
    std::uintptr_t adjustment = 0;
    // Any value outside 0-6 behaves like Unbound.
    std::int32_t kind = Unbound;
    // The object a member kind is called on; ignored by the other kinds.
    void* object = nullptr;

    constexpr TKeyPointer() = default;
    TKeyPointer(void (*f)()) : function(reinterpret_cast<std::uintptr_t>(f)), kind(Function) {}
    TKeyPointer(void (*f)(unsigned char))
        : function(reinterpret_cast<std::uintptr_t>(f)), kind(FunctionByte) {}
    TKeyPointer(void (*f)(int)) : function(reinterpret_cast<std::uintptr_t>(f)), kind(FunctionInt) {}

    // Member functions, virtual ones included, called on target.
    template <typename C> TKeyPointer(C* target, void (C::*member)()) {
        storeMember(target, member, Member, &callMember<C>);
    }
    template <typename C> TKeyPointer(C* target, void (C::*member)(unsigned char)) {
        storeMember(target, member, MemberByte, &callMemberByte<C>);
    }
    template <typename C> TKeyPointer(C* target, void (C::*member)(int)) {
        storeMember(target, member, MemberInt, &callMemberInt<C>);
    }

    // Calls the handler with value as its kind says; false when nothing is
    // called (unbound, an unknown kind, a null function or object).
    bool call(int value) const;

    // Same kind, same function unless unbound, same object for the member
    // kinds.
    bool operator==(const TKeyPointer& other) const;
    bool operator!=(const TKeyPointer& other) const { return !(*this == other); }

private:
    using Caller = void (*)(const TKeyPointer&, int);
    // Restores the member-function pointer's type; set by the member
    // constructors only.
    Caller caller = nullptr;

    template <typename M> static constexpr bool fitsTwoWords() {
        return sizeof(M) <= 2 * sizeof(std::uintptr_t) && std::is_trivially_copyable<M>::value;
    }

    template <typename C, typename M>
    void storeMember(C* target, M member, Kind memberKind, Caller memberCaller) {
        static_assert(fitsTwoWords<M>(), "member-function pointer wider than two words");
        std::uintptr_t words[2] = {0, 0};
        std::memcpy(words, &member, sizeof member);
        function = words[0];
        adjustment = words[1];
        kind = memberKind;
        object = target;
        caller = memberCaller;
    }

    template <typename M> M member() const {
        const std::uintptr_t words[2] = {function, adjustment};
        M result;
        std::memcpy(&result, words, sizeof result);
        return result;
    }

    template <typename C> static void callMember(const TKeyPointer& p, int) {
        (static_cast<C*>(p.object)->*p.member<void (C::*)()>())();
    }
    template <typename C> static void callMemberByte(const TKeyPointer& p, int value) {
        (static_cast<C*>(p.object)->*p.member<void (C::*)(unsigned char)>())(
            static_cast<unsigned char>(value & 0xFF));
    }
    template <typename C> static void callMemberInt(const TKeyPointer& p, int value) {
        (static_cast<C*>(p.object)->*p.member<void (C::*)(int)>())(value);
    }
};

// The cleared handler, copied into every handler that is unbound.
extern const TKeyPointer unbound;

} // namespace Engine
