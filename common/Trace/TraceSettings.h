// Trace settings: whether tracing is on, the trace directory, the configuration file, the level
// of each trace category and the trace file's name, from the environment or from a trace
// configuration file. The variable names, the category tree and the file-name prefix come from a
// settings text that the settings parse first. Every problem is reported to the notifier and
// switches tracing off; nothing here fails a task.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ExceptionNotifier;

struct TraceControlVariable {
  std::string name;   // looked up in the environment and the configuration file
  std::string value;  // the setting itself
};

struct TraceCategory {
  int64_t level = 0;
  bool hasLevel = false;
  TraceCategory* parent = nullptr;
};

// The parsed settings.
class TraceConfiguration {
 public:
  void declareControlVariable(int index, const std::string& name);
  void setControlVariable(int index, const std::string& value);
  // Null for an undeclared index.
  TraceControlVariable* controlVariable(int index);
  // Index of the control variable with that name, -1 when none.
  int controlVariableNamed(const std::string& name) const;

  TraceCategory* declareCategory(const std::string& name);
  TraceCategory* category(const std::string& name);
  void setLevel(const std::string& name, int64_t level);
  // The own level, else the nearest ancestor's, else 0.
  int64_t effectiveLevel(const std::string& name) const;
  const std::map<std::string, TraceCategory>& categories() const { return categories_; }

  void setProperty(const std::string& key, const std::string& value) { properties_[key] = value; }
  std::string property(const std::string& key) const;

  bool configured() const { return configured_; }

 private:
  std::map<int, TraceControlVariable> controlVariables_;
  std::map<std::string, TraceCategory> categories_;
  std::vector<std::string> declared_;  // in declaration order
  std::map<std::string, std::string> properties_;
  bool configured_ = false;
};

class TraceSettings {
 public:
  virtual ~TraceSettings() = default;
  virtual bool isTracingEnabled() const = 0;
  virtual void getConfigurationFileName(std::string& name) const = 0;
  virtual void getCategoryLevels(std::map<std::string, std::string>& levels) const = 0;
  virtual void getLogFileName(std::string& name) const = 0;
  virtual void setLogNamePrefix(const std::string& prefix) = 0;
  virtual void getTraceDirectory(std::string& directory) const = 0;
};

class TraceSettingsImp : public TraceSettings {
 public:
  // Parses the settings text, then applies the environment or, when it says nothing, the
  // configuration file. Takes ownership of the notifier. Never null.
  static TraceSettingsImp* create(const std::string& settingsText, ExceptionNotifier* notifier);
  ~TraceSettingsImp() override;
  TraceSettingsImp(const TraceSettingsImp&) = delete;
  TraceSettingsImp& operator=(const TraceSettingsImp&) = delete;

  bool isTracingEnabled() const override;
  void getConfigurationFileName(std::string& name) const override;
  void getCategoryLevels(std::map<std::string, std::string>& levels) const override;
  void getLogFileName(std::string& name) const override;
  void setLogNamePrefix(const std::string& prefix) override;
  void getTraceDirectory(std::string& directory) const override;

  TraceConfiguration* configuration() const { return configuration_; }
  ExceptionNotifier* notifier() const { return notifier_; }
  bool invalid() const { return invalid_; }
  // Reports message number (with the text insert when not null and the system error text when
  // not empty) to the notifier and switches tracing off.
  void report(int number, const std::string* insert, const std::string& systemError);

 private:
  explicit TraceSettingsImp(ExceptionNotifier* notifier) : notifier_(notifier) {}
  void applyEnvironment();
  void readConfigurationFile();

  TraceConfiguration* configuration_ = nullptr;  // owned
  ExceptionNotifier* notifier_;                  // owned
  bool invalid_ = false;
};

// The settings text the engine passes: the variable names, the category tree and the prefix.
std::string vhtrace_builtin_settings_text();
