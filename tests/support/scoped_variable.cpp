/*
 * Saves the variable's earlier value, if it had one, and sets the new value; the destructor
 * restores the saved value or removes the variable.
 */
#include "scoped_variable.h"

#include <cstdlib>

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* previous = std::getenv(name))
        previous_ = previous;
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}
