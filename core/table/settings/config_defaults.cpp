#include "core/table/settings/config_defaults.h"

#include "core/table/text/text_primitives.h"

namespace tolvane::core {
namespace {

// Characters that sentence decoding may also build from their full codes (126 Han characters).
constexpr std::u16string_view kFullCodeWhitelist =
    u"便深候整调脸照病增响剑哪微营修愿密脑续假值弹您球激游模静源副座喝富宣呼检救嘴税探脱误释跳睡减"
    u"蒙镇域洞湾卖暴输缓熟庭俄韩混词授摆"
    u"诺稳塔潜硬萧侵懂蒋赞赛胸偷烧墙爆操挑撤筑戴植援凭聚凌梁箭圈惨飘旗牌废缩碎挺晓桥赫凝潮掩拔播艘"
    u"滚兽隆薄愤漫爹撒佩绕倍课洪供察峰症";

}  // namespace

constexpr std::array<ConfigDefault, kConfigKeyCount> ConfigDefaults{{
    {u"候选布局", u"4"},
    {u"检索字集", u"常用字集"},
    {u"启用字集切换快捷键", u"是"},
    {u"切换字集快捷键", u"Ctrl+VK_J"},
    {u"开机自动启动", u"是"},
    {u"隐藏状态栏", u"否"},
    {u"当前码表", u"桐码单字"},
    {u"主题", u"默认"},
    {u"皮肤来源", u"ssf"},
    {u"SSF皮肤", u"简约/简约-白绒缝边.ssf"},
    {u"默认中文", u"是"},
    {u"中文状态下使用英文标点", u"否"},
    {u"shift切换中英文", u"是"},
    {u"Ctrl+空格切换中英文", u"是"},
    {u"Alt+\\启用或禁用外挂版", u"否"},
    {u"自动切换系统语言", u"是"},
    {u"Ctrl+等号手动加词", u"否"},
    {u"手动加词快捷键", u"Ctrl+VK_OEM_PLUS"},
    {u"Ctrl+m切换最近码表", u"否"},
    {u"切换最近码表快捷键", u"Ctrl+VK_M"},
    {u"最近码表对", u""},
    {u"回车清屏", u"否"},
    {u"TAB清屏", u"是"},
    {u"显示候选序号", u"是"},
    {u"`键拼音反查", u"是"},
    {u"显示注释", u"是"},
    {u"显示拆分", u"否"},
    {u"延时显示候选(毫秒)", u""},
    {u"候选窗动效", u"是"},
    {u"候选窗动效时间(毫秒)", u"200"},
    {u"上屏后候选窗驻留时间(毫秒)", u"0"},
    {u"延时展开注释和拆分(毫秒)", u""},
    {u"每页候选个数", u"5"},
    {u"翻页键", u"[ ]"},
    {u"分号次选", u"是"},
    {u"引号三选", u"是"},
    {u"/输出顿号", u"是"},
    {u"编码伪装", u""},
    {u"空码自动清屏", u"是"},
    {u"最大码长", u"4"},
    {u"中英文不限长混合输入", u"否"},
    {u"自动启用整句模式", u"是"},
    {u"整句Tab自学习", u"是"},
    {u"整句神经重排", u"是"},
    {u"回删单位", u"编码"},
    {u"整句自动提前上屏", u"是"},
    {u"整句一码空格模式", u"否"},
    {u"保留最少编码数量", u"0"},
    {u"高频字仅使用最优码组句", u"1500"},
    {u"整句允许全码组句白名单", kFullCodeWhitelist},
    {u"自动选重最低码数", u"3"},
    {u"最大码长无重自动上屏", u"是"},
    {u"字体", u"#霞鹜文楷 GB 屏幕阅读版"},
    {u"回退字体", u""},
    {u"字体大小", u"20"},
    {u"使用剪贴板上屏", u"否"},
    {u"使用剪贴板上屏白名单", u"Pure Writer.exe,Notepad.exe"},
    {u"开启打字音效(娱乐)", u"否"},
    {u"按键音量0~100", u"30"},
}};

bool ParseConfigBool(std::u16string_view text, bool fallback) {
  const std::u16string folded = FoldOrdinalCode(TrimText(text));
  if (folded == u"是" || folded == u"1" || folded == u"TRUE" || folded == u"ON") {
    return true;
  }
  if (folded == u"否" || folded == u"0" || folded == u"FALSE" || folded == u"OFF") {
    return false;
  }
  return fallback;
}

}  // namespace tolvane::core
