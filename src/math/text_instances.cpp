// The instances of the rectangle and text forms the library uses.

#include "math/number_text.h"
#include "math/rect.h"

namespace Math {

template class CRect<float>;
template CString v2str<float>(const float&);
template CString _toString<float>(const float*, unsigned int);
template CString int2str<long long, unsigned long long>(long long);
template CString uint2str<unsigned long long>(unsigned long long);

} // namespace Math
