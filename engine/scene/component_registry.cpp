/*
 * Maps component type names to factories in one table shared by the whole process, so a component
 * can be built from its name alone; Create returns nullptr for a name that has no entry.
 */
#include "engine/scene/component_registry.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Factories() {
    static std::map<std::string, ComponentRegistry::Factory, std::less<>> factories;
    return factories;
}
}  // namespace

void ComponentRegistry::Register(std::string typeName, Factory factory) {
    // Registering a name again replaces its earlier factory.
    Factories()[std::move(typeName)] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view typeName) {
    auto it = Factories().find(typeName);
    if (it == Factories().end()) return nullptr;
    return it->second();
}

bool ComponentRegistry::IsRegistered(std::string_view typeName) {
    return Factories().contains(typeName);
}

}  // namespace engine
