[shared]
#version 120
uniform float s;
[vertex]
void main()
{
	gl_Position = ftransform();
#if fog && !lighting
	gl_FrontColor = vec4(1.0);
#elif lighting == 1
	gl_FrontColor = shade(vec3(0.0), gl_Normal, gl_Normal);
#else
	gl_FrontColor = vec4(0.0);
#endif
}
[fragment]
void main() { gl_FragColor = gl_Color; }
[object]
name
