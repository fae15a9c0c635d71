/*
 * Sets up the state a paradigm starts with and gives neutral answers for what it doesn't describe:
 * empty strings, false or 0. The constructor leaves kTypeRows empty rows in subtypeInfo, and
 * InitNormal then relies on those rows being there.
 */
#include "norvel/Paradigm.h"

#include "norvel/ParadigmsVersion.h"

namespace Norvel {

Paradigm::Paradigm() : architectureModified(false), generator(true, RANDOM_UNIFORM) {
    architectureModified = true;
    SetActiveObject(IDX());
    subtypeInfo.resize(kTypeRows);
}

Paradigm::Paradigm(const Paradigm& other) = default;

// The members are listed by hand, unlike in the defaulted copy constructor, so a new member must
// be added here too or assignment leaves it unchanged.
Paradigm& Paradigm::operator=(const Paradigm& other) {
    if (this == &other) return *this;
    ParameterInterface::operator=(other);
    subtypeInfo = other.subtypeInfo;
    customNames = other.customNames;
    customNameIndex = other.customNameIndex;
    architectureModified = other.architectureModified;
    generator = other.generator;
    return *this;
}

Paradigm::~Paradigm() = default;

std::string Paradigm::GetParadigmName() { return std::string(); }
std::string Paradigm::GetCodeAuthor() { return std::string(); }
bool Paradigm::GetCodeDate(std::tm&) { return false; }
std::string Paradigm::GetMajorVersion() { return "1"; }
std::string Paradigm::GetMinorVersion() { return "0"; }
bool Paradigm::ExistsObject(IDX&) { return false; }
ULong Paradigm::ImplementsWhichObject() { return 0; }
ULong Paradigm::GetObjectSubtype(IDX) { return 0; }

void Paradigm::GetPattern(IDX&, PatternSet&) {}
void Paradigm::SetPattern(IDX&, PatternSet&) {}

IDX Paradigm::GetTopLevelObject() {
    IDX general(kTypeGeneral, 0);
    return GetFirstObject(0, general);
}

// Keeps one parameter list and one name per row, so subtype 0 is "Normal". A second call would
// append the name again while the size stays at 1.
void Paradigm::InitNormal() {
    for (ULong row = 0; row < kTypeRows; ++row) {
        SetParameterInfoSize(row, 1);
        subtypeInfo[row].push_back("Normal");
    }
}

}  // namespace Norvel

extern "C" {
Norvel::ULong GetParadigmsVersion() { return Norvel::kParadigmsVersion; }
Norvel::ULong GetParadigmsCompatibleVersion() { return Norvel::kParadigmsVersion; }
}
