#include "dal/config/config_loader.h"

#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/blowfish.h"
#include "common/file_system.h"
#include "dal/config/embedded_resources.h"
#include "dal/config/row_fields.h"
#include "dal/config/sqlite_bootstrap.h"
#include "dal/dialects/file_path.h"
#include "dal/dialects/sqlite_database.h"
#include "dal/maps/map_enums.h"
#include "dal/session_hold.h"
#include "dal/query/query_field.h"
#include "dal/query/select_condition.h"
#include "dal/state/error_convention.h"
#include "dal/state/library_state.h"
#include "platform/com/class_registry.h"
#include "platform/com/error.h"
#include "platform/db/connection_string.h"
#include "platform/db/session_keeper.h"
#include "platform/text/utf16.h"
#include "platform/xml/document.h"

namespace korm::dal {
namespace {

constexpr char kLoadSource[] = "KormDal.CConfigLoader.IConfigLoader_loadConfig";
constexpr char kClassMapSource[] = "KormDal.CConfigLoader.getClassMapFromDB";
constexpr char kAssociationSource[] = "KormDal.CConfigLoader.processAssociationFromDB";

clsCommonMain& Context() {
  const CommonMainRef& context = ThreadState().g_clsCommon;
  if (!context) com::Raise(com::kErrObjectNotSet, "KormDal", "The data-access library has no context object");
  return *context;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsElementNamed(const xml::Node& node, std::string_view name) {
  return node.NodeType() == xml::NodeKind::kElement && node.TagName() == name;
}

// A metadata file, opened read-only in spirit: an unnamed, unregistered
// SQLite database and a helper of its own.
DBHelperPtr OpenMetadataFile(const std::string& path) {
  // SQLite would create a missing file; a missing metadata file is an error.
  if (!std::filesystem::is_regular_file(path)) {
    com::Raise(com::kErrFileNotFound, kLoadSource, com::RuntimeErrorText(com::kErrFileNotFound) + ": " + path);
  }
  auto database = std::make_shared<CSqliteDatabase>();
  database->SetConnStr("Provider=SQLite;Data Source=" + db::QuoteOleDbValue(path));
  auto helper = std::make_shared<clsDBHelper>();
  helper->SetDatabase(database);
  return helper;
}

// Removes the metadata file extracted for "RES" when the load fails before
// it is done with it.
class ExtractedFile {
 public:
  ~ExtractedFile() {
    if (!path.empty()) db::RemoveSqliteFile(path);
  }
  std::string path;
};

}  // namespace

CConfigLoader::CConfigLoader() {
  clsCommonMain& context = Context();
  FileName = context.g_fsN()->BuildPath(context.g_strBaseDirectory, "Config/" + context.g_strAppName + ".xml");
}

void CConfigLoader::loadConfig(DatabaseRegistry& dbMap, ClassMapRegistry& clMap, DBHelperRegistry& dbHelperMap,
                               const std::string& strMetaFile) {
  databaseMap_ = &dbMap;
  classMap_ = &clMap;
  struct Unbind {
    CConfigLoader* self;
    ~Unbind() { self->databaseMap_ = nullptr, self->classMap_ = nullptr; }
  } unbind{this};
  LibraryState& state = ThreadState();

  xml::Document doc;
  if (!doc.Load(FileName)) RaiseDal(kErrXMLFileNotExist, kLoadSource, {com::Variant(FileName)});
  const std::optional<xml::Node> root = doc.DocumentElement();
  if (!root) RaiseDal(kErrInvalidXMLFormat, kLoadSource, {com::Variant(FileName)});

  for (const xml::Node& node : root->ChildNodes()) {
    if (!IsElementNamed(node, "database")) continue;
    // An element without name or class describes no database: skipped.
    const RelationalDatabaseRef database = getRelationalDatabase(node);
    if (!database) continue;
    dbMap.Add(database->Name(), database);
    EnsureSqliteApplicationDatabase(*database);
    auto helper = std::make_shared<clsDBHelper>();
    helper->SetDatabase(database);
    dbHelperMap.Add(database->Name(), helper);
  }

  const DBHelperPtr defaultHelper = dbHelperMap.Find("Default");
  state.g_DefaultDBHelper = defaultHelper;
  // Everything below reads the default database.
  if (!defaultHelper) RaiseDal(kErrInvalidDatabaseName, kLoadSource, {com::Variant("Default")});

  ExtractedFile extracted;
  std::string metaPath;
  if (strMetaFile == "RES") {
    metaPath = extracted.path = ExtractMetaFile();
  } else if (strMetaFile == "VM") {
    clsCommonMain& context = Context();
    metaPath = context.g_fsN()->BuildPath(context.g_strVMBaseDirectory, "Resources/" + context.g_SysID + ".dll");
  } else if (!strMetaFile.empty()) {
    metaPath = ResolveDatabaseFile(state.g_clsCommon, strMetaFile);
  }
  const DBHelperPtr metaHelper = metaPath.empty() ? defaultHelper : OpenMetadataFile(metaPath);
  {
    // One session for the reads below instead of one per query; closed
    // before an extracted file is removed.
    const SessionHold held(metaHelper->Database());
    getClassMapFromDB(*metaHelper);
    processAssociationFromDB(*metaHelper);
    getSelectConditionsFromDB(*metaHelper);
    getQueryFieldsFromDB(*metaHelper);
  }

  if (metaPath.size() >= 4 && metaPath.ends_with(".tmp")) {
    db::RemoveSqliteFile(metaPath);
    extracted.path.clear();
  }
  if (defaultHelper->IsConfiged()) processAttributeConfigFromDB(*defaultHelper);
}

RelationalDatabaseRef CConfigLoader::getRelationalDatabase(const xml::Node& node) {
  const std::optional<std::string> name = node.GetAttribute("name");
  const std::optional<std::string> className = node.GetAttribute("class");
  if (!name || !className) return nullptr;

  const std::string progId = ThreadState().g_dalProjName + *className;
  auto database = std::dynamic_pointer_cast<CRelationalDatabase>(com::CreateObject(progId));
  if (!database) com::Raise(com::kErrCannotCreateObject, progId);
  database->SetName(*name);
  if (const std::optional<std::string> connStr = node.GetAttribute("connstr")) database->SetConnStr(*connStr);

  com::Dictionary parameters;
  for (const xml::Node& child : node.ChildNodes()) {
    if (!IsElementNamed(child, "parameter")) continue;
    const std::optional<std::string> key = child.GetAttribute("name");
    const std::optional<std::string> value = child.GetAttribute("value");
    if (!key || !value) continue;
    if (*key == "password") {
      // Stored enciphered: hexadecimal Blowfish-CBC of the UTF-16LE text.
      const std::vector<uint8_t> plain = Context().g_enc()->DecodeCBC(clsBlowfish::cv_BytesFromHex(*value));
      parameters.Add(com::Variant(*key), com::Variant(text::FromUtf16LeBytes(plain.data(), plain.size())));
    } else {
      parameters.Add(com::Variant(*key), com::Variant(*value));
    }
  }
  database->Init(parameters);
  return database;
}

std::string CConfigLoader::ExtractMetaFile() {
  return Trapped("ExtractMetaFile", "CConfigLoader", [] {
    clsCommonMain& context = Context();
    const auto& fs = context.g_fsN();
    const std::string path =
        fs->BuildPath(fs->GetSpecialFolder(TemporaryFolder), context.GetGUID() + ".tmp");
    if (fs->FileExists(path)) fs->DeleteFile(path, true, false);
    const std::string_view bytes = res::MetadataDatabase();
    if (!fs->WriteBytesToFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), false, false)) {
      com::Raise(com::kErrPermissionDenied, "KormDal.CConfigLoader.ExtractMetaFile",
                 com::RuntimeErrorText(com::kErrPermissionDenied) + ": " + path);
    }
    return path;
  });
}

void CConfigLoader::getClassMapFromDB(clsDBHelper& helper) {
  ClassMapRegistry& clMap = *classMap_;
  clMap.Clear();
  const auto entities = helper.executeQuerySql("Select * from Entity Where IsActivity <> 0 order by Code");
  const auto attributes = helper.executeQuerySql("Select * from Attribute Order By EntityName,Code");
  const DBHelperPtr defaultHelper = AsDBHelper(ThreadState().g_DefaultDBHelper);
  const com::DictionaryRef lengths = defaultHelper->IsConfiged() ? GetDBMetadata(*defaultHelper) : nullptr;
  const std::string defaultDatabase = defaultHelper->Database() ? defaultHelper->Database()->Name() : "";

  for (; !entities->Eof(); entities->MoveNext()) {
    const db::Recordset& row = *entities;
    auto cm = std::make_shared<CClassMap>();
    cm->Code = rowfields::RequiredText(row, "Code");
    cm->Name = rowfields::RequiredText(row, "Name");
    std::string localized = rowfields::Text(row, "LocalizedName");
    cm->SetLocalizedName(localized.empty() ? "#" + cm->Name + "#" : std::move(localized));
    cm->Form = rowfields::Text(row, "Form");
    if (cm->Form.empty()) cm->Form = "frm" + cm->Name;
    cm->SetNavXml(rowfields::Text(row, "NavXml"));
    cm->ElecBaseDir = rowfields::Text(row, "ElecBaseDir");
    cm->AssemblyQualifiedName = rowfields::Text(row, "AssemblyQualifiedName");
    cm->Flags = rowfields::Integer(row, "Flags");
    cm->LogChanged = rowfields::FlagUnlessZero(row, "LogChanged");
    cm->TableName = rowfields::Text(row, "TableName");
    if (cm->TableName.empty()) {
      cm->TableName = cm->Name;
    } else if (cm->TableName != cm->Name) {
      // The entity that owns the shared table comes earlier in Code order;
      // when there is none, the map keeps no table class map.
      cm->SetTableClassMap(clMap.Find(cm->TableName));
    }
    cm->DatabaseName = rowfields::Text(row, "DatabaseName");
    if (cm->DatabaseName.empty()) {
      cm->DatabaseName = defaultDatabase;
    } else if (!databaseMap_->Exists(cm->DatabaseName)) {
      RaiseDal(kErrInvalidDatabaseName, kClassMapSource, {com::Variant(cm->DatabaseName)});
    }

    // The name goes into the filter as a quoted literal.
    std::string quoted = cm->Name;
    for (size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2)) {
      quoted.insert(at, 1, '\'');
    }
    attributes->SetFilter("EntityName = '" + quoted + "'");
    attributes->SetSort("Code");
    getAttributeMapsFromDB(cm, *attributes, lengths.get());
    clMap.Add(cm->Name, cm);
  }
  entities->Close();
  attributes->Close();
}

void CConfigLoader::getAttributeMapsFromDB(const ClassMapRef& cm, db::Recordset& rs, const com::Dictionary* lengths) {
  for (; !rs.Eof(); rs.MoveNext()) {
    auto am = std::make_shared<CAttributeMap>();
    am->SetClassMap(cm);
    am->Name = rowfields::RequiredText(rs, "Name");
    std::string localized = rowfields::Text(rs, "LocalizedName");
    if (localized.empty()) localized = "#" + cm->Name + "." + am->Name + "#";
    am->DefLocalizedName = localized;
    am->SetLocalizedName(std::move(localized));
    am->Required = rowfields::Integer(rs, "Required");
    am->ColumnName = rowfields::Text(rs, "ColumnName");
    am->DBType = rowfields::Integer(rs, "DBType");
    const bool primaryKey = rowfields::FlagOnlyOne(rs, "IsPrimaryKey");
    am->DefRemark = rowfields::Text(rs, "Remark");
    am->Remark = am->DefRemark;
    am->ReadOnly = rowfields::FlagUnlessZero(rs, "IsReadOnly");
    am->IsDisplayName = rowfields::FlagUnlessZero(rs, "IsDisplayName");
    am->IsSaveNew = rowfields::FlagUnlessZero(rs, "IsSaveNew");
    am->LogChanged = rowfields::Integer(rs, "LogChanged");
    am->Copied = rowfields::Integer(rs, "Copied");
    am->GridType = rowfields::Integer(rs, "GridType");
    am->RegexMask = rowfields::Text(rs, "RegexMask");
    am->SetSelectValues(rowfields::Text(rs, "SelectValues"));
    am->DefaultValue = rowfields::Text(rs, "DefaultValue");
    am->QueryID = rowfields::Text(rs, "QueryID");

    const std::string column = am->ColumnName.empty() ? am->Name : am->ColumnName;
    if (column != "NAV" && column != "NONE") {
      auto columnMap = std::make_shared<CColumnMap>();
      columnMap->Name = column;
      columnMap->IsPrimaryKey = primaryKey;
      columnMap->TableName = cm->TableName;
      if (lengths) {
        if (const com::Variant* length = lengths->Find(com::Variant(Lower(cm->TableName + "." + column)))) {
          columnMap->Length = length->ToInt32();
        }
      }
      am->SetColumnMap(std::move(columnMap));
    }
    cm->addAttributeMap(am);
    if (am->IsDisplayName) cm->SetDisplayNameAttributeMap(am);
  }
}

void CConfigLoader::processAssociationFromDB(clsDBHelper& helper) {
  ClassMapRegistry& clMap = *classMap_;
  const auto rows = helper.executeQuerySql("Select * from Association Order By Code");
  const auto invalid = [](const char* column, const std::string& value) {
    RaiseDal(kErrInvalidAssociation, kAssociationSource, {com::Variant(column), com::Variant(value)});
  };
  for (; !rows->Eof(); rows->MoveNext()) {
    const db::Recordset& row = *rows;
    const std::string fromName = rowfields::RequiredText(row, "FromEntity");
    const ClassMapRef from = clMap.Find(fromName);
    if (!from) invalid("FromEntity", fromName);
    const std::string toName = rowfields::RequiredText(row, "ToEntity");
    const ClassMapRef to = clMap.Find(toName);
    if (!to) invalid("ToEntity", toName);

    auto association = std::make_shared<CUDAMap>();
    association->SetForClass(to);
    const int32_t cardinality = rowfields::Integer(row, "Cardinality");
    if (cardinality < INT16_MIN || cardinality > INT16_MAX) com::Raise(com::kErrOverflow, "KormDal");
    association->Cardinality = static_cast<int16_t>(cardinality);
    association->Name = rowfields::RequiredText(row, "Target");
    const AttributeMapRef target = from->getAttributeMapByString(association->Name);
    association->SetTarget(target);
    if (!target && !Context().AnyBitSet(cardinality, CardinalityEnum::ShowInFormList | CardinalityEnum::ShowInFormNav)) {
      invalid("Target", association->Name);
    }
    association->QueryID = rowfields::Text(row, "QueryID");
    association->SetFromClass(from);
    const std::string fromAttribute = rowfields::RequiredText(row, "FromAttribute");
    const AttributeMapRef fromMap = from->getAttributeMapByString(fromAttribute);
    if (!fromMap) invalid("FromAttribute", fromAttribute);
    const std::string toAttribute = rowfields::RequiredText(row, "ToAttribute");
    const AttributeMapRef toMap = to->getAttributeMapByString(toAttribute);
    if (!toMap) invalid("ToAttribute", toAttribute);
    association->SetFromAttrMap(fromMap);
    association->SetToAttrMap(toMap);
    from->addAssociationMap(association);

    const bool numbersRows = target ? target->ColumnName == "NONE" : (cardinality & CardinalityEnum::MasterSlave) != 0;
    if (!association->QueryID.empty() && numbersRows) to->SetOrderNumMap(association);
  }
  rows->Close();
}

void CConfigLoader::getSelectConditionsFromDB(clsDBHelper& helper) {
  LibraryState& state = ThreadState();
  if (state.g_SelectConditionDic) return;
  const auto rows = helper.executeQuerySql("SELECT * FROM SelectCondition ORDER BY FieldType ASC, OrderNum ASC");
  auto registry = com::Dictionary::Create();
  for (; !rows->Eof(); rows->MoveNext()) {
    auto condition = std::make_shared<clsSelectCondition>();
    condition->InitFromField(*rows);
    const com::Variant key(condition->FieldType);
    if (!registry->Exists(key)) registry->Add(key, com::Variant(com::Dictionary::Create()));
    std::static_pointer_cast<com::Dictionary>(registry->Item(key).ToObject())
        ->Add(com::Variant(condition->Operator), com::Variant(condition));
  }
  rows->Close();
  state.g_SelectConditionDic = std::move(registry);
}

void CConfigLoader::getQueryFieldsFromDB(clsDBHelper& helper) {
  LibraryState& state = ThreadState();
  if (state.g_QueryFieldDic) return;
  const auto rows = helper.executeQuerySql("Select * from QueryField ORDER BY FromName ASC, OrderNum ASC");
  auto registry = com::Dictionary::Create();
  for (; !rows->Eof(); rows->MoveNext()) {
    auto field = std::make_shared<clsQueryField>();
    field->InitFromField(*rows);
    const com::Variant key(field->FromName);
    if (!registry->Exists(key)) registry->Add(key, com::Variant(com::Dictionary::Create()));
    std::static_pointer_cast<com::Dictionary>(registry->Item(key).ToObject())
        ->Add(com::Variant(field->Name()), com::Variant(field));
  }
  rows->Close();
  state.g_QueryFieldDic = std::move(registry);
}

void CConfigLoader::processAttributeConfigFromDB(clsDBHelper& helper) {
  const auto rows = helper.executeQuerySql("Select * from AttributeConfig Order By EntityName,AttributeName");
  for (; !rows->Eof(); rows->MoveNext()) {
    const db::Recordset& row = *rows;
    const std::string entity = rowfields::RequiredText(row, "EntityName");
    const std::string attribute = rowfields::RequiredText(row, "AttributeName");
    const ClassMapRef cm = classMap_->Find(entity);
    const AttributeMapRef am = cm ? cm->getAttributeMapByString(attribute) : nullptr;
    if (!am) continue;
    if (std::string localized = rowfields::Text(row, "LocalizedName"); !localized.empty()) {
      am->SetLocalizedName(std::move(localized));
    }
    if (std::string remark = rowfields::Text(row, "Remark"); !remark.empty()) am->Remark = std::move(remark);
  }
  rows->Close();
}

com::DictionaryRef CConfigLoader::GetDBMetadata(clsDBHelper& helper) {
  try {
    const RelationalDatabaseRef database = helper.Database();
    const std::string sql = database ? database->GetDBMetadataSql() : std::string();
    if (sql.empty()) return nullptr;
    const auto rows = helper.executeQuerySql(sql);
    auto lengths = com::Dictionary::Create();
    for (; !rows->Eof(); rows->MoveNext()) {
      const std::string key = Lower(rowfields::RequiredText(*rows, "TName") + "." + rowfields::RequiredText(*rows, "CName"));
      lengths->Set(com::Variant(key), com::Variant(rowfields::Integer(*rows, "CLength")));
    }
    rows->Close();
    return lengths;
  } catch (const com::ComError& e) {
    // The load goes on without column lengths.
    clsCommonMain& context = Context();
    context.WriteLog(context.GetErrString(&e, "GetDBMetadata", "CConfigLoader"), "", false);
    return nullptr;
  }
}

}  // namespace korm::dal
