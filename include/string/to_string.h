#pragma once
// Objects that can describe themselves as a text.

class CString;

class IToString {
public:
    virtual ~IToString() = default;
    virtual CString toString() const = 0;
};
