/*
 * Looks up a page text by key and language in one table that is built on first use. Text gets the
 * map from Table, finds the key and picks one half of its Pair. The map is const once built, so
 * callers share it without a lock. Some texts, such as "note_approved", hold the mark %1; it comes
 * back as written, and putting the number in is left to the caller.
 */
#include "server/console/console_texts.h"

#include <map>

namespace server::console {
namespace {

// Both pointers lead to string literals, which live as long as the program, so Text can return
// views of them without copying. Both must be set, because making a std::string_view from a null
// pointer is undefined.
struct Pair {
  const char* en;
  const char* zh;
};

const std::map<std::string_view, Pair>& Table() {
  // The first call builds the map, and C++ makes that happen once even if threads race for it. A
  // key entered twice would keep its first text without any error, as a map ignores later
  // duplicates. The keys "review", "approved" and "refused" equal the words of CashoutStatusName,
  // and "role_reviewer" and "role_admin" end in those of RoleName, so renaming one side breaks the
  // match.
  static const std::map<std::string_view, Pair> table = {
      {"title", {"Velotrix console", "Velotrix 运营后台"}},
      {"signin", {"Sign in", "登录"}},
      {"signout", {"Sign out", "退出"}},
      {"name", {"Name", "用户名"}},
      {"password", {"Password", "密码"}},
      {"bad_signin", {"Wrong name or password.", "用户名或密码错误。"}},
      {"locked", {"Too many failed sign-ins. Try again later.", "登录失败次数过多，请稍后再试。"}},
      {"bad_form", {"The form has expired. Please try again.", "表单已过期，请重试。"}},
      {"bad_text",
       {"The form holds bytes that are not text. Please type it again.",
        "表单中含有不是文字的字节，请重新输入。"}},
      {"forbidden", {"Your role may not open this page.", "你的角色无权打开此页面。"}},
      {"not_found", {"Not found.", "未找到。"}},
      {"queue", {"Cash-outs", "提现审核"}},
      {"players", {"Players", "玩家"}},
      {"figures", {"Figures", "实时数据"}},
      {"audit", {"Audit log", "操作日志"}},
      {"state", {"State", "状态"}},
      {"platform", {"Platform", "平台"}},
      {"player", {"Player", "玩家"}},
      {"all", {"all", "全部"}},
      {"review", {"under review", "审核中"}},
      {"approved", {"approved", "已通过"}},
      {"refused", {"refused", "已拒绝"}},
      {"filter", {"Filter", "筛选"}},
      {"request", {"Request", "申请"}},
      {"amount", {"Amount", "金额"}},
      {"gold", {"Gold", "金币"}},
      {"account", {"Receiving account", "收款账户"}},
      {"payment_code", {"Payment code", "收款码"}},
      {"requested", {"Requested", "申请时间"}},
      {"risk", {"Risk", "风险"}},
      {"actions", {"Actions", "操作"}},
      {"approve", {"Approve", "通过"}},
      {"refuse", {"Refuse", "拒绝"}},
      {"reason", {"Reason", "原因"}},
      {"reviewed_by", {"reviewed by", "审核人"}},
      {"none", {"Nothing here.", "暂无记录。"}},
      {"search", {"Search", "搜索"}},
      {"search_hint", {"Player id, device id or account name", "玩家 ID、设备 ID 或账户名"}},
      {"record", {"Record", "资料"}},
      {"balance", {"Balance", "余额"}},
      {"created", {"Created", "创建时间"}},
      {"level", {"Level", "等级"}},
      {"coins", {"Coins", "金币数（游戏）"}},
      {"bound_account", {"Bound account", "绑定账户"}},
      {"devices", {"Devices", "设备"}},
      {"device", {"Device", "设备"}},
      {"first_seen", {"First seen", "首次出现"}},
      {"last_seen", {"Last seen", "最近出现"}},
      {"ledger", {"Ledger", "金币流水"}},
      {"time", {"Time", "时间"}},
      {"change", {"Change", "变动"}},
      {"after", {"Balance after", "变动后余额"}},
      {"what", {"What", "事由"}},
      {"note", {"Note", "备注"}},
      {"older", {"Older", "更早"}},
      {"newer", {"Newer", "更新"}},
      {"banned", {"Banned", "已封禁"}},
      {"active", {"Active", "正常"}},
      {"ban", {"Ban", "封禁"}},
      {"unban", {"Unban", "解封"}},
      {"grant", {"Grant gold", "发放金币"}},
      {"status", {"Status", "状态"}},
      {"who", {"Who", "操作人"}},
      {"action", {"Action", "动作"}},
      {"target", {"Target", "对象"}},
      {"detail", {"Result", "结果"}},
      {"source", {"From", "来源"}},
      {"rps", {"Requests per second", "每秒请求数"}},
      {"latency", {"Latency (ms): p50, p95, p99", "延迟（毫秒）：p50、p95、p99"}},
      {"errors",
       {"Errors per second (HTTP 4xx/5xx or answer code other than 1)",
        "每秒错误数（HTTP 4xx/5xx 或返回码不为 1）"}},
      {"store_time", {"Store time per transaction (ms)", "每个存储事务耗时（毫秒）"}},
      {"codes", {"Requests by path, status and answer code", "按路径、状态和返回码统计的请求"}},
      {"path", {"Path", "路径"}},
      {"count", {"Count", "次数"}},
      {"note_approved", {"Request #%1 approved.", "申请 #%1 已通过。"}},
      {"note_refused",
       {"Request #%1 refused; its gold was refunded.", "申请 #%1 已拒绝，金币已退回。"}},
      {"note_already",
       {"Request #%1 was already reviewed by someone else; nothing changed.",
        "申请 #%1 已被他人审核，未做任何更改。"}},
      {"note_notfound", {"No request #%1.", "没有申请 #%1。"}},
      {"note_badreason",
       {"A reason of one line (1 to 500 bytes) is needed.", "需要填写一行原因（1 到 500 字节）。"}},
      {"note_banned", {"Player %1 banned.", "玩家 %1 已封禁。"}},
      {"note_unbanned", {"Player %1 unbanned.", "玩家 %1 已解封。"}},
      {"note_granted", {"Gold granted to player %1.", "已向玩家 %1 发放金币。"}},
      {"note_badamount",
       {"The amount must be between 1 and 1000000000.", "金额必须在 1 到 1000000000 之间。"}},
      {"signed_in_as", {"Signed in as", "当前登录"}},
      {"role_reviewer", {"reviewer", "审核员"}},
      {"role_admin", {"administrator", "管理员"}},
      {"no_player", {"No player found.", "未找到玩家。"}},
      {"page", {"Page", "页"}},
  };
  return table;
}

}  // namespace

std::string_view Text(Lang lang, std::string_view key) {
  const auto& table = Table();
  const auto it = table.find(key);
  // A missing entry shows up as its key instead of failing: in English "ban" gives "Ban", while a
  // mistyped "bann" gives "bann". The view returned then points into the caller's own characters,
  // so it is valid only as long as they are; a view of a found text has no such limit.
  if (it == table.end()) return key;
  // Any language but kZh gets the English text, so a further Lang value needs both a member in
  // Pair and a case here.
  return lang == Lang::kZh ? it->second.zh : it->second.en;
}

}  // namespace server::console
