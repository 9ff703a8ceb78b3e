#pragma once
// A setting of a module: a value of one kind with its flags. Created by the module from a
// property row; changed through DODOModule::Set (checked) or DODOModule::DirectSet.

#include <cstdint>
#include <string>

#include "DODODefinitions.h"
#include "DODOPropertyValue.h"

class DODOModule;

class DODOProperty {
public:
    DODOProperty(DODOModule& owner, const std::string& shortName, const std::string& rowName,
                 const DODOPropertyValue& value, DODOPropertyFlags flags);
    DODOProperty(const DODOProperty&) = delete;
    DODOProperty& operator=(const DODOProperty&) = delete;

    const char* Name() const { return m_fullName.c_str(); }  // "<instance>.<property>"
    const char* ShortName() const { return m_fullName.c_str() + m_shortNameOffset; }
    const std::string& RowName() const { return m_rowName; }
    DODOModule& Owner() const { return m_owner; }

    DODOPropertyValue::Kind GetKind() const { return m_value.GetKind(); }
    const DODOPropertyValue& Value() const { return m_value; }
    DODOPropertyValue& MutableValue() { return m_value; }
    const DODOPropertyFlags& Flags() const { return m_flags; }

    // The group marker of the row (0x100 opens, 0x200 closes a group, else 0).
    std::int32_t SubType() const { return m_flags.groupMarker; }
    // Locks the list of choices: setting an enumeration then changes only its selection.
    void Lock() { m_flags.choicesLocked = 1; }
    // Whether the property was given a value since its creation.
    bool WasSet() const { return m_wasSet; }
    void MarkSet() { m_wasSet = true; }

private:
    DODOModule& m_owner;
    std::string m_fullName;
    std::size_t m_shortNameOffset;
    std::string m_rowName;
    DODOPropertyValue m_value;
    DODOPropertyFlags m_flags;
    bool m_wasSet = false;
};
