/*
 * Stages each model and licence in the transaction's temporary folder, then hands it to the
 * transaction as a replacement for its target. InstallModels first works through its refusals and
 * the digest check of the whole package, then places the models, the licences and the receipt, and
 * only after that retires an earlier root. Everything goes through the one transaction, so a
 * failure at any step just leaves through Fail and nothing is undone here.
 */
#include "maintenance/tool/model_install.h"

#include <optional>

#include "maintenance/tool/component_install.h"
#include "maintenance/tool/maintenance_failure.h"
#include "maintenance/tool/path_rules.h"

namespace tolvane::maintenance {
namespace {

// A table that is not an object, a missing name and a non-string value all end in the same failure
// as a wrong digest, so no model passes for want of an expected value.
std::string expectedDigest(const Json& files, const std::string& name) {
  const Json digest = files.is_object() ? files.value(name, Json()) : Json();
  if (!digest.is_string())
    Fail("模型校验失败：" + name);
  return digest.get<std::string>();
}

// Proves every source model before anything is copied, so a bad package changes nothing.
void checkSources(const ModelInstall& models) {
  for (const auto view : kModelFiles) {
    const std::string name(view);
    if (Digest(Join(models.models, name)) != expectedDigest(models.files, name))
      Fail("模型校验失败：" + name);
  }
}

void installModel(Transaction& transaction, const ModelInstall& models, const std::string& folder,
                  const std::string& name, bool installed) {
  const std::string source = Join(models.models, name);
  const std::string target = Join(folder, name);
  const std::string expected = expectedDigest(models.files, name);
  if (Present(target)) {
    if (Digest(target) == expected)
      return;
    // A file with another digest may be replaced only when the receipt says the extension is
    // installed; without that it may belong to the user.
    if (!installed)
      Fail("已有未登记的模型：" + target);
  }
  const std::string staged = Join(transaction.temp(folder), name);
  VerifiedCopy(source, staged);
  // checkSources read the source earlier; checking the staged copy catches a source that changed
  // in between.
  if (Digest(staged) != expected)
    Fail("模型在复制时发生变化");
  transaction.replace(staged, target);
}

void installLicences(Transaction& transaction, const ModelInstall& models) {
  const std::string folder = Join(models.destination, "Licenses");
  NoLinks(folder);
  for (const auto view : kModelLicences) {
    const std::string name(view);
    const std::string source = Join(models.licences, name);
    // Licences have no expected digest, so presence is the only check, and they are replaced on
    // every run.
    if (!Exists(source))
      Fail("缺少模型许可：" + name);
    const std::string staged = Join(transaction.temp(models.destination), name);
    VerifiedCopy(source, staged);
    transaction.make(folder);
    transaction.replace(staged, Join(folder, name));
  }
}

// The previous root's files go at the commit; the emptied folders go through the prune list.
void retireOldRoot(Transaction& transaction, const std::string& previous) {
  for (const auto name : kModelFiles) {
    // Present also sees a dangling link; a replacement of nullopt leaves nothing at the path.
    if (const std::string path = Join(previous, "Models/" + std::string(name)); Present(path))
      transaction.replace(std::nullopt, path);
  }
  for (const auto name : kModelLicences) {
    if (const std::string path = Join(previous, "Licenses/" + std::string(name)); Present(path))
      transaction.replace(std::nullopt, path);
  }
  if (const std::string marker = Join(previous, std::string(kMarkerName)); Present(marker))
    transaction.replace(std::nullopt, marker);
}

}  // namespace

void InstallModels(const Installation& installation, Transaction& transaction,
                   const ModelInstall& models) {
  if (models.modelFormat <= 0)
    Fail("模型格式声明无效。");
  const std::string previous = installation.root("sentence");
  const Json receipt = installation.receipt("sentence");
  if (receipt.value("damaged", false) == true)
    Fail("整句扩展收据损坏，请先清理。");
  const bool installed = receipt.value("installed", false) == true;
  CheckRoot(models.destination, installation.folders(), installation.test());
  // On an unmounted volume the old files would look absent and escape the retirement below.
  VolumeOnline(previous);

  const std::string folder = Join(models.destination, "Models");
  NoLinks(folder);
  checkSources(models);
  transaction.make(folder);
  for (const auto name : kModelFiles)
    installModel(transaction, models, folder, std::string(name), installed);
  installLicences(transaction, models);

  Json next = Mark(transaction, models.destination, "sentence", models.version, receipt);
  next["files"] = models.files;
  next["model_format"] = models.modelFormat;
  installation.save(transaction, "sentence", next);

  // Retiring an unchanged root would remove the models just installed, and without an installed
  // receipt the files there are not known to be the tool's.
  if (previous != models.destination && installed)
    retireOldRoot(transaction, previous);
}

}  // namespace tolvane::maintenance
