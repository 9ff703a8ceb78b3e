#pragma once
// Base of every component model. The constructor creates the standard properties and the rows
// that the definition's counts ask for; Dynamic creates the rest by name. The engine runs
// Birth, then Core again and again, then Death, on the component's own thread (threaded) or
// Core in the thread of the writer that publishes to one of its inputs (sequential).

#include <string>
#include <unordered_set>

#include "DODODefinitions.h"
#include "DODOModule.h"

class DODOComponent : public DODOModule {
public:
    DODOComponent(const char* instanceName, DODOComponentDefinition& definition);
    ~DODOComponent() override;

    const DODOComponentDefinition& Definition() const { return m_definition; }

    // Property changes run Dynamic again while the component is not started.
    void Set(DODOProperty& property, bool value) override;
    void Set(DODOProperty& property, const DODOStackedString<40>& value) override;
    void Set(DODOProperty& property, long value) override;
    void Set(DODOProperty& property, double value) override;
    void Set(DODOProperty& property, const DODOEnumStruct& value) override;

    virtual void Dynamic() {}
    virtual void Core() = 0;
    virtual void Birth() = 0;
    virtual void Death() = 0;

    // Creates an instance of the named table row under `instanceName` (the row name when null).
    // The name must match ^[a-zA-Z][a-zA-Z_0-9]*$. Inside Dynamic, an object declared again
    // under the same name from the same row is kept with its connection and value, one from
    // another row replaces it, and those not declared again are removed when Dynamic returns.
    DODOInput& NewInput(const char* rowName, const char* instanceName);
    DODOOutput& NewOutput(const char* rowName, const char* instanceName);
    DODOProperty& NewProperty(const char* rowName, const char* instanceName);

    // Runs Dynamic under the component lock, unless started or already inside Dynamic. Clears
    // the error mark first; an exception out of Dynamic sets it and is reported, not rethrown.
    void CallDynamic();

    // Sequential mode: one Core in the calling (writer's) thread. After a Core that ended in
    // error the component takes no further steps in this run.
    void SequentialCore();
    void SequentialStep() override { SequentialCore(); }

private:
    friend class dozeru::Engine;

    template <class Object, class Row, class Make>
    Object& Declare(DODONamedObjects<Object>& objects, const Row* table, const char* call,
                    const char* rowName, const char* instanceName, Make make);
    void RemoveUndeclared();
    template <class Object>
    void RemoveUndeclaredOf(DODONamedObjects<Object>& objects);

    DODOComponentDefinition& m_definition;
    bool m_inDynamic = false;
    std::mutex m_sequentialLock;  // serialises sequential steps that writers in several threads trigger
    bool m_halted = false;        // sequential run ended in error; guarded by m_sequentialLock
    // Objects created by NewInput/NewOutput/NewProperty, and which of them the running Dynamic
    // declared again.
    std::unordered_set<const void*> m_dynamicObjects;
    std::unordered_set<const void*> m_declaredObjects;
};

// Declares, inside a component class, what the host asks of it: the definition record, its four
// row tables, the factory Instantiate, and the constructor that runs the base constructor only.
// The class's members follow in the public section it leaves open.
#define DODO_DECLARE_COMPONENT(ClassName)                                                                 \
public:                                                                                                   \
    static DODOComponentDefinition s_componentDefinition;                                                 \
    static DODOInputDefinition inputsDefinition[];                                                        \
    static DODOOutputDefinition outputsDefinition[];                                                      \
    static DODOPropertyDefinition propertiesDefinition[];                                                 \
    static DODOActionDefinition actionsDefinition[];                                                      \
    static DODOComponent* Instantiate(const char* instanceName, DODOComponentDefinition& definition) {    \
        return new ClassName(instanceName, definition);                                                   \
    }                                                                                                     \
    ClassName(const char* instanceName, DODOComponentDefinition& definition)                              \
        : DODOComponent(instanceName, definition) {}
