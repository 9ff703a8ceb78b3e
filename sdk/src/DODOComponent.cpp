/*
 * Builds a component from its definition: the standard properties first, then the definition's
 * properties, inputs and outputs, whose names equal their row names. During Dynamic, NewInput,
 * NewOutput and NewProperty go through Declare. Declare records an object in m_dynamicObjects when
 * it is created that way, and in m_declaredObjects when the current pass declares it. CallDynamic
 * clears the declared set, runs Dynamic, then removes each dynamic object the pass did not declare
 * again. Every Set overload reruns CallDynamic, which does nothing once the component is started.
 * SequentialCore runs Core one call at a time and stops for good after the first failure.
 */
#include "DODOComponent.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "DODOReport.h"
#include "DozeruEngine.h"
#include "LifeCycleCall.h"

namespace {

// A null or empty name fails the first test. "a_1" passes; "1a" and "a-b" fail.
bool IsValidInstanceName(const char* name) {
    if (name == nullptr || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (const char* c = name + 1; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
    return true;
}

// Tables end at a row whose name is null; a null table finds nothing.
template <class Row>
const Row* FindRow(const Row* table, const char* name) {
    for (const Row* row = table; row && row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

// A negative count means every row up to the terminator; any other count is capped by the row
// count. For example, count 5 with 3 rows gives 3.
template <class Row>
int CreatedCount(const Row* table, std::int32_t count) {
    const int rows = DODO::RowCount(table);
    return count < 0 ? rows : std::min<int>(count, rows);
}

const DODOPropertyFlags StandardFlags = DODO::CommonComponentFlags;
const DODOPropertyFlags ReadOnlyFlags{0, 0, 1, 1, 0};

}  // namespace

DODOComponent::DODOComponent(const char* instanceName, DODOComponentDefinition& definition)
    : DODOModule(instanceName, "component", *dozeru::Engine::Constructing()), m_definition(definition) {
    AddProperty(std::make_unique<DODOProperty>(*this, "threaded", "threaded",
                                               DODOPropertyValue::Boolean(definition.threadedDefault), StandardFlags));
    AddProperty(std::make_unique<DODOProperty>(*this, "priority", "priority",
                                               DODOPropertyValue::Integer(definition.priority), StandardFlags));
    AddProperty(std::make_unique<DODOProperty>(*this, "autoStart", "autoStart", DODOPropertyValue::Boolean(true),
                                               StandardFlags));
    AddProperty(std::make_unique<DODOProperty>(*this, "componentModelVersion", "componentModelVersion",
                                               DODOPropertyValue::String(definition.version), ReadOnlyFlags));
    AddProperty(std::make_unique<DODOProperty>(*this, "primaryThreadID", "primaryThreadID",
                                               DODOPropertyValue::Integer(-1), StandardFlags));

    for (int i = 0; i < CreatedCount(definition.properties, definition.propertyCount); ++i) {
        const DODOPropertyDefinition& row = definition.properties[i];
        // Each created property row must have a non-null defaultValue, since it is dereferenced
        // here.
        AddProperty(std::make_unique<DODOProperty>(*this, row.name, row.name, *row.defaultValue, row.flags));
    }
    for (int i = 0; i < CreatedCount(definition.inputs, definition.inputCount); ++i) {
        const DODOInputDefinition& row = definition.inputs[i];
        // Each created input row must have a non-null typeFilter.
        AddInput(std::make_unique<DODOInput>(*this, row.name, row.name, *row.typeFilter, row.readerKind));
    }
    for (int i = 0; i < CreatedCount(definition.outputs, definition.outputCount); ++i) {
        const DODOOutputDefinition& row = definition.outputs[i];
        AddOutput(std::make_unique<DODOOutput>(*this, row.name, row.name, row.typeInfo.typeCode, row.vectorSize,
                                               row.fifoSize, row.subsampling));
    }
}

DODOComponent::~DODOComponent() = default;

template <class Object, class Row, class Make>
Object& DODOComponent::Declare(DODONamedObjects<Object>& objects, const Row* table, const char* call,
                               const char* rowName, const char* instanceName, Make make) {
    const std::string rowText = rowName ? rowName : "";
    // When no instance name is given, the object takes the row's name. For example, NewInput("in",
    // nullptr) makes an input named "in".
    const char* name = instanceName ? instanceName : rowText.c_str();
    const std::string callText = std::string("Call to ") + call + "(" + rowText + ", " + name + ")";
    const Row* row = FindRow(table, rowText.c_str());
    if (row == nullptr) Error(callText + ". The given model (" + rowText + ") does not exist.");
    if (!IsValidInstanceName(name))
        Error(callText + ". The instance name [" + name +
              "] is not valid: it must begin with a letter followed by letters, digits or underscores.");

    if (Object* existing = objects.Find(name)) {
        // A name held by a definition or standard object, which is never in m_dynamicObjects,
        // cannot be declared.
        if (m_dynamicObjects.count(existing) == 0) Error(callText + ". An object named [" + name + "] already exists.");
        // Declaring the same name from the same row keeps the existing object rather than
        // recreating it, so it survives from one Dynamic pass to the next.
        if (existing->RowName() == rowText) {
            m_declaredObjects.insert(existing);
            return *existing;
        }
        // Declared again from another row: replaced in place.
        m_dynamicObjects.erase(existing);
        m_declaredObjects.erase(existing);
        Object& replacement = objects.Replace(*existing, make(*row, name));
        m_dynamicObjects.insert(&replacement);
        m_declaredObjects.insert(&replacement);
        return replacement;
    }
    // A new name is added and recorded as both dynamic and declared in this pass.
    Object& created = objects.Add(make(*row, name));
    m_dynamicObjects.insert(&created);
    m_declaredObjects.insert(&created);
    return created;
}

DODOInput& DODOComponent::NewInput(const char* rowName, const char* instanceName) {
    return Declare(m_inputs, m_definition.inputs, "NewInput", rowName, instanceName,
                   [this](const DODOInputDefinition& row, const char* name) {
                       return std::make_unique<DODOInput>(*this, name, row.name, *row.typeFilter, row.readerKind);
                   });
}

DODOOutput& DODOComponent::NewOutput(const char* rowName, const char* instanceName) {
    return Declare(m_outputs, m_definition.outputs, "NewOutput", rowName, instanceName,
                   [this](const DODOOutputDefinition& row, const char* name) {
                       return std::make_unique<DODOOutput>(*this, name, row.name, row.typeInfo.typeCode,
                                                           row.vectorSize, row.fifoSize, row.subsampling);
                   });
}

DODOProperty& DODOComponent::NewProperty(const char* rowName, const char* instanceName) {
    return Declare(m_properties, m_definition.properties, "NewProperty", rowName, instanceName,
                   [this](const DODOPropertyDefinition& row, const char* name) {
                       return std::make_unique<DODOProperty>(*this, name, row.name, *row.defaultValue, row.flags);
                   });
}

template <class Object>
void DODOComponent::RemoveUndeclaredOf(DODONamedObjects<Object>& objects) {
    objects.RemoveIf([&](const Object& object) {
        // Only objects that are dynamic and undeclared in this pass go. Definition objects, and
        // objects declared again, are kept.
        if (m_dynamicObjects.count(&object) == 0 || m_declaredObjects.count(&object) != 0) return false;
        m_dynamicObjects.erase(&object);
        return true;
    });
}

void DODOComponent::RemoveUndeclared() {
    RemoveUndeclaredOf(m_inputs);
    RemoveUndeclaredOf(m_outputs);
    RemoveUndeclaredOf(m_properties);
}

void DODOComponent::CallDynamic() {
    DODOMutexGuard lock(ModuleLock());
    // m_inDynamic stops reentry: a Set made from inside Dynamic reaches CallDynamic and returns at
    // once.
    if (IsStarted() || m_inDynamic) return;
    ClearError();
    m_inDynamic = true;
    // Emptying the declared set starts a new pass, so that only objects declared by this Dynamic
    // call are kept.
    m_declaredObjects.clear();
    bool completed = false;
    try {
        Dynamic();
        completed = true;
    } catch (int) {
        // Already reported where it was thrown.
    } catch (const std::exception& e) {
        Report(std::string("Dynamic failed: ") + e.what(), DODO::ReportErrorLevel);
    } catch (...) {
        Report("Dynamic failed: an exception of unknown type ended the call", DODO::ReportErrorLevel);
    }
    // The flag is reset before any removal, whatever the outcome of Dynamic.
    m_inDynamic = false;
    // Removal follows only a complete pass. A failed pass would leave undeclared the objects it
    // never reached, so on failure they are all kept and the component is marked in error instead.
    if (completed) {
        RemoveUndeclared();
    } else {
        MarkInError();
    }
}

void DODOComponent::Set(DODOProperty& property, bool value) {
    // Each Set overload stores the value first, so that Dynamic sees it.
    DODOModule::Set(property, value);
    CallDynamic();
}

void DODOComponent::Set(DODOProperty& property, const DODOStackedString<40>& value) {
    DODOModule::Set(property, value);
    CallDynamic();
}

void DODOComponent::Set(DODOProperty& property, long value) {
    DODOModule::Set(property, value);
    CallDynamic();
}

void DODOComponent::Set(DODOProperty& property, double value) {
    DODOModule::Set(property, value);
    CallDynamic();
}

void DODOComponent::Set(DODOProperty& property, const DODOEnumStruct& value) {
    DODOModule::Set(property, value);
    CallDynamic();
}

void DODOComponent::SequentialCore() {
    // m_sequentialLock keeps two Core calls from running at once.
    std::lock_guard<std::mutex> lock(m_sequentialLock);
    // m_halted is set only below, so after one failure Core never runs again.
    if (!IsStarted() || m_halted) return;
    if (!dozeru::detail::CallReportingFailure(*this, [this] { Core(); })) {
        m_halted = true;
        GetEngine().ModuleFailed(*this);
    }
}
