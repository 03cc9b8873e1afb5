#pragma once
// The entity pattern: one table row per object, one text property per
// column. An entity class is a column list and one line of registration:
//
//   #define KORM_SITE_COLUMNS(X) X(ID) X(Name) X(Url)
//   class Site : public korm::dal::CEntity<Site> {
//     KORM_ENTITY_COLUMNS(Site, KORM_SITE_COLUMNS)
//   };
//   korm::dal::RegisterEntity<Site>(registry, "BrivoBll.");
//
// The list gives the class its column table, the enum Site::Column and the
// typed accessors ID() / SetID(text). Every setter, typed or by name, does
// nothing for an equal text and otherwise records the change (the old value
// on the first change) before it stores the new text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dal/entity/entity_columns.h"
#include "dal/entity/persistent_object.h"
#include "platform/com/class_registry.h"
#include "platform/com/object.h"

namespace korm::dal {

class CEntityObject : public com::Object, public IPersistentObject {
 public:
  explicit CEntityObject(const EntityColumns& columns);

  std::string TypeName() const override { return columns_.ClassName(); }
  const EntityColumns& ColumnTable() const { return columns_; }

  // Column by position in the class's table.
  const std::string& ColumnValue(int32_t index) const { return values_[static_cast<size_t>(index)]; }
  void SetColumnValue(int32_t index, std::string value);

  // Columns by name in any letter case; 438 for a name the class does not have.
  com::Variant GetProperty(std::string_view name) override;
  // The value is taken as text by the runtime's rules.
  void SetProperty(std::string_view name, const com::Variant& value) override;
  std::vector<com::MemberInfo> Members() const override;

  // ---- The persistent-object contract ----------------------------------------------
  bool Persistent() const override { return m_PersistentObject.Persistent(); }
  void SetPersistent(bool value) override { m_PersistentObject.SetPersistent(value); }
  int32_t PersMode() const override { return m_PersistentObject.PersMode(); }
  void SetPersMode(int32_t value) override { m_PersistentObject.SetPersMode(value); }
  com::DictionaryRef ChangedFields() const override { return m_PersistentObject.ChangedFields(); }
  void SetChangedFields(com::DictionaryRef value) override { m_PersistentObject.SetChangedFields(std::move(value)); }
  ClassMapRef ClassMap() const override { return m_PersistentObject.ClassMap(); }
  void SetClassMap(ClassMapRef value) override { m_PersistentObject.SetClassMap(std::move(value)); }
  void ChangedField(IPersistentObject& obj, std::string_view Name, const com::Variant& value) override {
    m_PersistentObject.ChangedField(obj, Name, value);
  }
  void setAttributeValue(std::string_view pName, const com::Variant& value) override;
  com::Variant getValueByAttribute(std::string_view pName) override { return GetProperty(pName); }
  PersistentObjectRef getObjectByAttribute(std::string_view pName) override;
  com::CollectionRef getCollectionByAttribute(std::string_view pName) override;
  bool SetIDValue(IPersistentObject& obj, std::string_view value) override {
    return m_PersistentObject.SetIDValue(obj, value);
  }
  std::string GetIDValue(IPersistentObject& obj) override { return m_PersistentObject.GetIDValue(obj); }
  void Retrieve(IPersistentObject& obj) override { m_PersistentObject.Retrieve(obj); }
  void Save(IPersistentObject& obj) override { m_PersistentObject.Save(obj); }
  // An entity only ever deletes its own row, whatever it is handed.
  void Delete(IPersistentObject& /*obj*/) override { m_PersistentObject.Delete(*this); }

  // The same operations on the entity itself, for its own callers.
  bool SetIDValue(std::string_view value) { return SetIDValue(*this, value); }
  std::string GetIDValue() { return GetIDValue(*this); }
  void Retrieve() { Retrieve(*this); }
  void Save() { Save(*this); }
  void Delete() { Delete(*this); }

 private:
  const EntityColumns& columns_;
  std::vector<std::string> values_;
  CPersistentObject m_PersistentObject;
};

// Adds what depends on the concrete class: a new instance of it.
template <class Derived>
class CEntity : public CEntityObject {
 public:
  CEntity() : CEntityObject(Derived::Columns()) {}
  PersistentObjectRef getNewObject() override { return std::make_shared<Derived>(); }
};

// Registers an entity class under prefix + its class name.
template <class Entity>
void RegisterEntity(com::ClassRegistry& registry, std::string_view progIdPrefix) {
  registry.Register(std::string(progIdPrefix) + Entity::Columns().ClassName(),
                    [] { return std::make_shared<Entity>(); });
}

}  // namespace korm::dal

#define KORM_ENTITY_DETAIL_ENUMERATOR(column) column,
#define KORM_ENTITY_DETAIL_NAME(column) #column,
#define KORM_ENTITY_DETAIL_ACCESSORS(column)                                                       \
  const std::string& column() const { return ColumnValue(static_cast<int32_t>(Column::column)); } \
  void Set##column(std::string value) { SetColumnValue(static_cast<int32_t>(Column::column), std::move(value)); }

// The column table, the Column enum and the typed accessors of an entity
// class, from one list of its columns (COLUMNS(X) calls X(name) per column).
#define KORM_ENTITY_COLUMNS(ClassName, COLUMNS)                                            \
 public:                                                                                  \
  enum class Column : int32_t { COLUMNS(KORM_ENTITY_DETAIL_ENUMERATOR) };                 \
  static const ::korm::dal::EntityColumns& Columns() {                                    \
    static const ::korm::dal::EntityColumns table(#ClassName, {COLUMNS(KORM_ENTITY_DETAIL_NAME)}); \
    return table;                                                                         \
  }                                                                                       \
  COLUMNS(KORM_ENTITY_DETAIL_ACCESSORS)
