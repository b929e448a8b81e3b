
vec4 shade(vec3 position, vec3 normal, vec3 reflected)
{
 return vec4(1.0);
}


vec4 customShade(vec3 position, vec3 normal, vec3 reflected, vec3 ambient, vec3 diffuse, vec3 specular)
{
 return vec4(1.0);
}

vec4 spotLight(int index, vec3 position, vec3 normal, vec3 reflected)
{
	float fresnel = 1.0-abs(normal.z)*0.5;
	vec4 result = vec4(0.0);
	vec3 ldir = (gl_LightSource[index].position.xyz-position);
	float general_intensity = -dot(gl_LightSource[index].spotDirection,ldir);
	if (general_intensity > 0.0)
	{
		float diffuse = dot(normal,ldir);
		if (diffuse > 0.0)
		{
			float distance = length(ldir);
			ldir /= distance;
			general_intensity /= distance;
			diffuse /= distance;
			float attenuation = 1.0 / (gl_LightSource[index].constantAttenuation + gl_LightSource[index].linearAttenuation * distance + gl_LightSource[index].quadraticAttenuation * distance*distance);
			float cone_intensity = pow(general_intensity,gl_LightSource[index].spotExponent)*attenuation;
			diffuse *= cone_intensity;
			if (gl_FrontMaterial.shininess > 0.0)
			{
				float specular = pow(max(dot(reflected,ldir),0.0),gl_FrontMaterial.shininess*fresnel)*cone_intensity*fresnel;
				result += specular * gl_FrontLightProduct[index].specular;
			}
			result += diffuse * gl_FrontLightProduct[index].diffuse;
			result += attenuation * gl_FrontLightProduct[index].ambient;
		}
	}
	return result;
}

vec4 directLight(int index, vec3 position, vec3 normal, vec3 reflected)
{
	float fresnel = 1.0-abs(normal.z)*0.5;
	vec4 result = vec4(0.0);
	vec3 ldir = gl_LightSource[index].position.xyz;
	result += max(dot(normal,ldir),0.0)*gl_FrontLightProduct[index].diffuse;
	if (gl_FrontMaterial.shininess > 0.0)
		result += pow(max(dot(reflected,ldir),0.0),gl_FrontMaterial.shininess*fresnel)*gl_FrontLightProduct[index].specular*fresnel;
	result += gl_FrontLightProduct[index].ambient;
	return result;
}

vec4 omniLight(int index, vec3 position, vec3 normal, vec3 reflected)
{
	float fresnel = 1.0-abs(normal.z)*0.5;
	vec4 result = vec4(0.0);
	vec3 ldir = (gl_LightSource[index].position.xyz-position);
	float distance = length(ldir);
	ldir /= distance;
	float attenuation = 1.0 / (gl_LightSource[index].constantAttenuation + gl_LightSource[index].linearAttenuation * distance + gl_LightSource[index].quadraticAttenuation * distance*distance);
	result += max(dot(normal,ldir),0.0)*gl_FrontLightProduct[index].diffuse*attenuation;
	if (gl_FrontMaterial.shininess > 0.0)
		result += pow(max(dot(reflected,ldir),0.0),gl_FrontMaterial.shininess*fresnel)*gl_FrontLightProduct[index].specular*attenuation*fresnel;
	result += gl_FrontLightProduct[index].ambient*attenuation;
	return result;
}

uses shade, customShade, spotLight, directLight and omniLight
