// The float instances the library and its callers use, built once here so
// that every one of them is compiled even before a caller exists.

#include "math/matrix.h"
#include "math/vector.h"

namespace Math {

// Each line is an explicit instantiation definition. It makes the compiler emit the named
// specialisation in this translation unit, whether or not any code here calls it, so the library's
// object code holds these exact symbols.
template float getError<float>();
template float sqr<float>(float);
template float vabs<float>(float);
template float vsqrt<float>(float);
template float vsin<float>(float);
template float vcos<float>(float);
// vtan and vpow are emitted for double, not float. A float call therefore instantiates, or needs,
// a separate specialisation.
template double vtan<double>(double);
// vpow takes the base and exponent types as separate template arguments, so a double base with a
// float exponent is its own signature.
template double vpow<double, float>(double, float);
// vmax has two type parameters, so the float/float and float/double forms are distinct functions,
// and each pairing needs its own line.
template float vmax<float, float>(float, float);
template float vmax<float, double>(float, double);

// Every mix of float and int argument types for _v3 and _v4 is a different instantiation, so each
// mix emitted is listed on its own line.
template void _v3<float, float, float, float>(float*, float, float, float);
template void _v3<float, float, float, int>(float*, float, float, int);
template void _v3<float, float, int, float>(float*, float, int, float);
template void _v3<float, int, float, float>(float*, int, float, float);
template void _v3<float, int, int, int>(float*, int, int, int);
template void _v4<float, float, float, float, int>(float*, float, float, float, int);
template void _v4<float, float, int, int, int>(float*, float, int, int, int);
template void _v4<float, int, float, int, int>(float*, int, float, int, int);
template void _v4<float, int, int, float, int>(float*, int, int, float, int);
template void _set<unsigned int, unsigned int>(unsigned int*, unsigned int);
template void _clear<float>(float*);
// _clear is listed twice with the same template argument because it is overloaded: one form takes
// only the pointer, the other also takes an unsigned count.
template void _clear<float>(float*, unsigned int);
template void _copy2<float, float>(const float*, float*);
template void _copy3<float, float>(const float*, float*);
// The 16 is a non-type template argument. _copyV for any other count is a different function that
// this line does not emit.
template void _copyV<float, float, 16>(const float*, float*);

// The two-pointer and three-pointer forms of _add and _subtract are separate templates, each
// instantiated on its own line.
template void _add<float, float>(float*, const float*);
template void _add<float, float, float>(const float*, const float*, float*);
template void _subtract<float, float>(float*, const float*);
template void _subtract<float, float, float>(const float*, const float*, float*);
template void _addValue<float, int, float>(const float*, int, float*);
template void _subtractValue<float, int, float>(const float*, int, float*);
template void _multiply<float, float>(float*, float);
template void _multiply<float, double>(float*, double);
template void _multiply<float, int, float>(const float*, int, float*);
// _divide takes its divisor by const reference, so the parameter list here repeats the reference
// for the instantiation to match the declaration.
template void _divide<float, float>(float*, const float&);
template void _divide<float, unsigned int>(float*, const unsigned int&);
template void _multAdd<float, float, float>(float*, const float*, float);
template void _scale<float, float, float>(const float*, float, float*);
template void _center<float, float, float>(const float*, const float*, float*);
template void _center<float, float, float, float>(const float*, const float*, const float*, float*);
template void _interpolate<float, float, double, float>(const float*, const float*, double, float*);
template void _interpolate<float, float, float, float>(const float*, const float*, float, float*);

template float _dot<float>(const float*);
template float _dot<float, float>(const float*, const float*);
template float _length<float>(const float*);
template float _distanceSquare2<float, float>(const float*, const float*);
template bool _similar<float, float>(const float*, const float*);
template bool _isNAN<float>(const float*);
template void _cross<float, float, float>(const float*, const float*, float*);
template void _normalize0<float>(float*);
template void _setLen<float, float>(float*, float);

template void __eye<float>(float*, unsigned int);
// __eye has both a runtime-size overload and one taking 4u as a template argument, and both are
// emitted.
template void __eye<float, 4u>(float*);
template void __eye4<float>(float*);
template void __copy9<float, float>(const float*, float*);
template void __copy11<float, float>(const float*, float*);
template void __copy12<float, float>(const float*, float*);
template void __copy16<float, float>(const float*, float*);
template void __transpose<float, float, 3u>(const float*, float*);
template void __mult331<float, float, float>(const float*, const float*, float*);
template void __mult3<float, float, float>(const float*, const float*, float*);
template void __mult441<float, float, float>(const float*, const float*, float*);
template void __rotate<float, float, float>(const float*, const float*, float*);
template void __transform<float, float, float>(const float*, const float*, float*);
template void __invertSystem<float, float>(const float*, float*);
template bool __invertMatrix<float, float, 4u>(const float*, float*);
template bool __invertMatrix4<float, float>(const float*, float*);
// The 4u and 8u non-type arguments are part of the emitted signature. Other row sizes are separate
// functions.
template void __swapRows<float, 4u, 8u>(float*, unsigned int, unsigned int);

} // namespace Math
