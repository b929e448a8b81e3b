[vertex]
#version 120
#extension GL_ARB_x : enable
/* block
 comment */ varying vec4 c; // line
void main()
{
#light <I>
#if spot
	c += spotLight(<I>, p, n, r);
#elif omni
	c += omniLight(<I>, p, n, r) + customShade(p, n, r, a, d, s);
#else
	c += directLight(<I>, p, n, r);
#endif
#endlight
}
[geometry]
#if (a + b * 2) / (c - 3) >= 0x10 || TRUE
x
#endif
