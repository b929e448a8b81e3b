#pragma once
// An element type that counts its constructions and destructions, to check
// that containers neither leak nor delete twice.

struct Counted {
    static int constructed;
    static int destroyed;
    static int alive() { return constructed - destroyed; }
    static void reset() { constructed = destroyed = 0; }

    int value;

    Counted() : value(0) { ++constructed; }
    explicit Counted(int v) : value(v) { ++constructed; }
    Counted(const Counted& other) : value(other.value) { ++constructed; }
    Counted& operator=(const Counted& other) = default;
    ~Counted() { ++destroyed; }

    bool operator==(const Counted& other) const { return value == other.value; }
};
