// Assembly of scanned templates and the generated GLSL lighting functions.

#include "engine/gl/block_template.h"

#include <string>

namespace Engine {

namespace {

// One line of a light block: tab depth and text, '@' standing for the slot.
struct BlockLine {
    // Count of leading tabs for the line; the fixed variant writes each line one tab lower.
    unsigned depth;
    // GLSL text in which every '@' is later replaced by the slot, and any
    // "gl_FrontLightProduct[@].<member>.rgb" may be rewritten by the variant.
    const char* text;
};

// The direct light takes position.xyz itself as the light direction and applies no attenuation;
// the first and last entries are the block's braces.
const BlockLine directBlock[] = {
    {1, "{"},
    {2, "vec3 ldir = gl_LightSource[@].position.xyz;"},
    {2, "result += max(dot(normal,ldir),0.0)*gl_FrontLightProduct[@].diffuse.rgb;"},
    {2, "if (gl_FrontMaterial.shininess > 0.0)"},
    {3,
     "result += pow(max(dot(reflected,ldir),0.0),gl_FrontMaterial.shininess*fresnel)*gl_FrontLightProduct[@]."
     "specular.rgb*fresnel;"},
    {2, "result += gl_FrontLightProduct[@].ambient.rgb;"},
    {1, "}"},
};

// The omni light points from the surface to the light, normalises by the distance and scales
// diffuse, specular and ambient by the same attenuation.
const BlockLine omniBlock[] = {
    {1, "{"},
    {2, "vec3 ldir = (gl_LightSource[@].position.xyz-position);"},
    {2, "float distance = length(ldir);"},
    {2, "ldir /= distance;"},
    {2, "float attenuation = 1.0 / (gl_LightSource[@].constantAttenuation + "
        "gl_LightSource[@].linearAttenuation * "
        "distance + gl_LightSource[@].quadraticAttenuation * distance*distance);"},
    {2, "result += max(dot(normal,ldir),0.0)*gl_FrontLightProduct[@].diffuse.rgb*attenuation;"},
    {2, "if (gl_FrontMaterial.shininess > 0.0)"},
    {3,
     "result += pow(max(dot(reflected,ldir),0.0),gl_FrontMaterial.shininess*fresnel)*gl_FrontLightProduct[@]."
     "specular.rgb*attenuation*fresnel;"},
    {2, "result += gl_FrontLightProduct[@].ambient.rgb*attenuation;"},
    {1, "}"},
};

const BlockLine spotBlock[] = {
    {1, "{"},
    {2, "vec3 ldir = (gl_LightSource[@].position.xyz-position);"},
    {2, "float general_intensity = -dot(gl_LightSource[@].spotDirection,ldir);"},
    {2, "if (general_intensity > 0.0)"},
    {2, "{"},
    {3, "float diffuse = dot(normal,ldir);"},
    {3, "if (diffuse > 0.0)"},
    {3, "{"},
    {4, "float distance = length(ldir);"},
    {4, "ldir /= distance;"},
    {4, "general_intensity /= distance;"},
    {4, "diffuse /= distance;"},
    {4, "float attenuation = 1.0 / (gl_LightSource[@].constantAttenuation + "
        "gl_LightSource[@].linearAttenuation * "
        "distance + gl_LightSource[@].quadraticAttenuation * distance*distance);"},
    {4, "float cone_intensity = pow(general_intensity,gl_LightSource[@].spotExponent)*attenuation;"},
    {4, "diffuse *= cone_intensity;"},
    {4, "if (gl_FrontMaterial.shininess > 0.0)"},
    {4, "{"},
    {5,
     "float specular = pow(max(dot(reflected,ldir),0.0),gl_FrontMaterial.shininess*fresnel)*cone_intensity*"
     "fresnel;"},
    {5, "result += specular * gl_FrontLightProduct[@].specular.rgb;"},
    {4, "}"},
    {4, "result += diffuse * gl_FrontLightProduct[@].diffuse.rgb;"},
    {4, "result += attenuation * gl_FrontLightProduct[@].ambient.rgb;"},
    {3, "}"},
    {2, "}"},
    {1, "}"},
};

// Spot block lines (1-based) whose first "diffuse" or "specular" is the
// block's local, renamed in customShade so the parameters stay visible.
bool renamesDiffuse(unsigned line) {
    return line == 6 || line == 7 || line == 12 || line == 15 || line == 21;
}
bool renamesSpecular(unsigned line) {
    return line == 18 || line == 19;
}

struct Block {
    const BlockLine* lines;
    unsigned count;
};

// Disabled and any other type get a null block with count zero, so writeBlock writes nothing for
// them.
Block blockOf(LightType type) {
    switch (type) {
    case CLightTypes::Direct:
        return {directBlock, sizeof(directBlock) / sizeof(directBlock[0])};
    case CLightTypes::Omni:
        return {omniBlock, sizeof(omniBlock) / sizeof(omniBlock[0])};
    case CLightTypes::Spot:
        return {spotBlock, sizeof(spotBlock) / sizeof(spotBlock[0])};
    default:
        return {nullptr, 0};
    }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not matched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // When the pattern is absent the text is left unchanged.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
}

// Shade and CustomShade write one block per light with literal slot numbers; Fixed writes a single
// block that reads its slot from an index parameter.
enum class Variant { Shade, CustomShade, Fixed };

void writeLine(CStringBuffer& out, unsigned depth, std::string text) {
    out << CString(std::string(depth, '\t').c_str()) << CString(text.c_str(), unsigned(text.size()))
        << StrStream::nl;
}

// One light block; slot is the literal slot number or "index".
void writeBlock(CStringBuffer& out, LightType type, Variant variant, const std::string& slot) {
    const Block block = blockOf(type);
    for (unsigned i = 0; i < block.count; ++i) {
        const unsigned number = i + 1;
        unsigned depth = block.lines[i].depth;
        std::string text = block.lines[i].text;
        if (variant == Variant::Fixed) {
            // Fixed drops the block's outer braces and outdents, since the enclosing function's
            // braces already hold the body.
            if (i == 0 || i + 1 == block.count)
                continue;
            --depth;
            // The fixed functions work on whole vec4 colours.
            for (const char* member : {"diffuse", "specular", "ambient"})
                replaceAll(text, std::string("gl_FrontLightProduct[@].") + member + ".rgb",
                           std::string("gl_FrontLightProduct[@].") + member);
        } else if (variant == Variant::CustomShade) {
            if (type == CLightTypes::Spot && renamesDiffuse(number))
                replaceFirst(text, "diffuse", "diff");
            if (type == CLightTypes::Spot && renamesSpecular(number))
                replaceFirst(text, "specular", "spec");
            for (const char* member : {"diffuse", "specular", "ambient"})
                replaceAll(text, std::string("gl_FrontLightProduct[@].") + member + ".rgb",
                           std::string("gl_LightSource[@].") + member + ".rgb*" + member);
        }
        // The slot goes in last, because the variant rewrites above match the '@' form.
        replaceAll(text, "@", slot);
        writeLine(out, depth, text);
    }
}

void writeShade(CStringBuffer& out, const CGLTemplateStatus& status, Variant variant) {
    // Each slot k from 0 to lightCount()-1 gets a block numbered k; a disabled slot writes
    // nothing, but later lights keep their own numbers.
    out << StrStream::nl;
    writeLine(out, 0,
              variant == Variant::Shade ? "vec4 shade(vec3 position, vec3 normal, vec3 reflected)"
                                        : "vec4 customShade(vec3 position, vec3 normal, vec3 reflected, vec3 "
                                          "ambient, vec3 diffuse, vec3 specular)");
    writeLine(out, 0, "{");
    if (status.isLighting()) {
        writeLine(out, 1, "vec3 result = vec3(0.0);");
        // fresnel runs from 0.5 when normal.z is ±1 to 1.0 when it is 0, and scales both the
        // specular exponent and its amount.
        writeLine(out, 1, "float fresnel = 1.0-abs(normal.z)*0.5;");
        for (unsigned k = 0; k < status.lightCount(); ++k)
            writeBlock(out, status.lightType(k), variant, std::to_string(k));
        writeLine(out, 1, "return vec4(result,1.0);");
    } else
        writeLine(out, 0, " return vec4(1.0);");
    writeLine(out, 0, "}");
    out << StrStream::nl;
}

void writeFixed(CStringBuffer& out, const char* signature, LightType type) {
    writeLine(out, 0, signature);
    writeLine(out, 0, "{");
    writeLine(out, 1, "float fresnel = 1.0-abs(normal.z)*0.5;");
    writeLine(out, 1, "vec4 result = vec4(0.0);");
    // With slot "index", the body reads gl_LightSource[index], the light chosen by the caller's
    // argument.
    writeBlock(out, type, Variant::Fixed, "index");
    writeLine(out, 1, "return result;");
    writeLine(out, 0, "}");
    out << StrStream::nl;
}

// The pieces are a line split where the slot belongs; the slot's CString is put between each pair,
// so pieces A, B, C give A n B n C, one piece is written unchanged, and no pieces give an empty
// line.
void writeStoredLine(CStringBuffer& out, const CArray<CString>& pieces, unsigned slot) {
    const CString number(slot);
    for (unsigned i = 0; i < pieces.length(); ++i) {
        if (i)
            out << number;
        out << pieces[i];
    }
    out << StrStream::nl;
}

void writeStoredLines(CStringBuffer& out, const CArray<CArray<CString>>& lines, unsigned slot) {
    for (unsigned i = 0; i < lines.length(); ++i)
        writeStoredLine(out, lines[i], slot);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// True for a "#version" or "#extension" line, blanks after the "#" allowed.
bool isLeadingDirective(const char* line, std::size_t length) {
    // "# version 120" and "#version" qualify; "#define" and "#versionX" do not.
    if (!length || line[0] != '#')
        return false;
    std::size_t at = 1;
    while (at < length && isBlank(line[at]))
        ++at;
    std::size_t end = at;
    while (end < length && !isBlank(line[end]))
        ++end;
    const std::string word(line + at, end - at);
    return word == "version" || word == "extension";
}

// Length of the text's leading run of empty, "#version" and "#extension"
// lines, up to the end of its last directive line.
std::size_t leadingDirectivesLength(const char* text, std::size_t length) {
    // keep marks the end of the last directive line, its newline included; empty lines are passed
    // without moving keep, and the first other non-empty line, even one of blanks only, ends the
    // scan.
    std::size_t lineStart = 0, keep = 0;
    // Example: "#version 120\n\n#extension A : enable\nvoid main(){}" gives 13, then 14, then 36,
    // and stops at "void".
    while (lineStart < length) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        // A last line without a newline ends at length itself.
        const std::size_t next = lineEnd < length ? lineEnd + 1 : lineEnd;
        if (isLeadingDirective(text + lineStart, lineEnd - lineStart))
            keep = next;
        else if (lineEnd != lineStart)
            break;
        lineStart = next;
    }
    return keep;
}

} // namespace

void CGLBlock::assemble(CStringBuffer& out, CGLTemplateStatus* status, LightType lightType,
                        unsigned index) const {
    writeStoredLines(out, lines, index);
    // True while the current If/Elif chain has not yet taken a branch.
    bool chainOpen = false;
    for (unsigned i = 0; i < children.count(); ++i) {
        const CGLBlock* child = children[i];
        bool taken = false;
        switch (child->kind) {
        case If:
            // A missing condition counts as false.
            taken = child->condition && child->condition->evaluate(status, lightType) != 0;
            chainOpen = !taken;
            break;
        case Elif:
            // Elif follows only an open chain: for If false, Elif true, Else, the Elif is taken
            // and the Else is not; an Elif with no If before it is never taken.
            taken = chainOpen && child->condition && child->condition->evaluate(status, lightType) != 0;
            chainOpen = chainOpen && !taken;
            break;
        case Else:
            taken = chainOpen;
            chainOpen = false;
            break;
        // Any other kind is always taken and closes the chain.
        default:
            taken = true;
            chainOpen = false;
            break;
        }
        if (taken) {
            if (child->kind == LightLoop) {
                // A loop body is assembled once for each light that is not disabled, with that
                // light's type and slot; without a status no copies are written.
                for (unsigned k = 0; status && k < status->lightCount(); ++k)
                    if (status->lightType(k) != CLightTypes::Disabled)
                        child->assemble(out, status, status->lightType(k), k);
            } else
                child->assemble(out, status, lightType, index);
        }
        // The child's tail is written whether or not the child was taken, with the enclosing
        // block's index.
        writeStoredLines(out, child->tail, index);
    }
}

void CGLBlockTemplate::assemble(CStringBuffer& out) {
    CStringBuffer text;
    // The root starts outside any light: type Disabled, slot 0.
    root.assemble(text, status, CLightTypes::Disabled, 0);
    // The generated functions are placed after the leading directives, since GLSL requires
    // #version before anything else.
    const std::size_t head = leadingDirectivesLength(text.root(), text.length());
    out.write(text.root(), unsigned(head));
    // Shade functions need the light list; the fixed per-type functions are written even without a
    // status.
    if (status) {
        if (useShade)
            writeShade(out, *status, Variant::Shade);
        if (useCustomShade)
            writeShade(out, *status, Variant::CustomShade);
    }
    if (useSpotLight)
        writeFixed(out, "vec4 spotLight(int index, vec3 position, vec3 normal, vec3 reflected)",
                   CLightTypes::Spot);
    if (useDirectLight)
        writeFixed(out, "vec4 directLight(int index, vec3 position, vec3 normal, vec3 reflected)",
                   CLightTypes::Direct);
    if (useOmniLight)
        writeFixed(out, "vec4 omniLight(int index, vec3 position, vec3 normal, vec3 reflected)",
                   CLightTypes::Omni);
    out.write(text.root() + head, unsigned(text.length() - head));
}

CString CGLBlockTemplate::assemble() {
    // One buffer serves every call and is reset first, so no text from the previous call remains.
    static CStringBuffer buffer(1024);
    buffer.reset();
    assemble(buffer);
    return buffer.toString();
}

} // namespace Engine
