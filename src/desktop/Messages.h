#pragma once

#include <string>

// What the program itself says to the user, each text in this one place, for
// the program, its engine module and the tests alike. Every message comes in
// the window's language first, then in English.
struct Message {
    std::string chinese;
    std::string english;

    // On one line: "中文 / English".
    std::string OneLine() const { return chinese + " / " + english; }

    // As an error box says it: on one line, then, after a blank line, what it
    // concerns.
    std::string WithCause(const std::string& cause) const { return OneLine() + "\n\n" + cause; }

    // As two paragraphs, the window's language first.
    std::string Paragraphs() const { return chinese + "\n\n" + english; }
};

namespace Messages {

// Error boxes, said WithCause: the address or the cause.
inline const Message NoBrowser{"没有可以打开网址的程序", "No program is set up to open web addresses"};
inline const Message NoEngine{"无法载入网页引擎，本程序无法运行", "The web engine could not be loaded, so the program cannot run"};

// Said in the pane's bar, with the address (ShortAddress) and why, where the
// desktop's browser could not be started for a page's address.
inline const Message NotHandedToBrowser{"无法在浏览器中打开网址", "The address could not be opened in the browser"};

// Asked before a link of another kind than the web's (mailto:, tel: and the
// like) that the user clicked in a page goes to the desktop's `program`:
// said with the page's origin, then the address.
inline Message OpenInProgram(const std::string& program, const std::string& origin)
{
    return {origin + " 要用“" + program + "”打开一个链接。要打开吗？",
            origin + " wants to open a link in “" + program + "”. Open it?"};
}
inline const Message Open{"打开", "Open"};
// Said in the pane's bar, with the address and why, where it could not be handed on.
inline const Message NotHandedToProgram{"无法用桌面上的程序打开此链接", "The link could not be opened by the desktop's program"};

// The pane's notices, shown in place of a page.
inline const Message NameNotResolved{"找不到服务器：无法解析网址中的域名。",
                                     "The server could not be found: the name in the address could not be resolved."};
inline const Message ConnectionRefused{"服务器拒绝了连接。", "The server refused the connection."};
inline const Message CertificateNotTrusted{"此网站的证书不受信任，因此不打开此网页。",
                                           "The site's certificate is not trusted, so the page is not opened."};
inline const Message TooManyRedirects{"此网页的重定向次数过多。", "The page redirected too many times."};
inline const Message NoSecureConnection{"无法与此网站建立安全连接。", "A secure connection to the site could not be made."};
inline const Message EndedWhileLoading{"无法打开此网页：网页进程在载入时结束了。",
                                       "The page could not be opened: its process ended while loading it."};
inline const Message NoAnswer{"服务器没有响应。", "The server did not answer."};
inline const Message NotOpened{"无法打开此网页。", "The page could not be opened."};
inline const Message RefusedPort{"无法打开此网址：浏览器不使用它的端口。", "Not allowed to use restricted network port."};
inline const Message PageHung{"网页未响应，已将其关闭。", "The page stopped responding and was closed."};
inline const Message PageEnded{"网页已停止运行。请输入网址并点击“进入”重新打开。",
                               "The page stopped working. Enter an address and press 进入 to load it again."};
// A page whose process the program ended: past its memory limit, or its
// site past its share of storage (`allSites`: all sites' share).
inline Message PastMemoryLimit(unsigned limitMiB)
{
    const std::string mib = std::to_string(limitMiB);
    return {"网页占用的内存超过了 " + mib + " MiB 的上限，已将其关闭。请输入网址并点击“进入”重新打开。",
            "The page took more memory than its limit of " + mib + " MiB and was closed. Enter an address and press "
            "进入 to load it again."};
}
inline Message PastStorageShare(unsigned shareMiB, bool allSites)
{
    const std::string mib = std::to_string(shareMiB);
    return {std::string(allSites ? "所有网站" : "此网站") + "存储的数据超过了 " + mib + " MiB 的份额，已将网页关闭。已存储的数据仍然保留。",
            std::string(allSites ? "All sites together have" : "The site has") + " stored more than " +
                (allSites ? "their" : "its") + " share of " + mib + " MiB, so the page was closed. What was stored stays."};
}
inline const Message FileForForm{"此网页提交表单后要求保存文件，本程序不保存这类文件。",
                                 "The page answered a form with a file to save; files sent in answer to a form are "
                                 "not saved."};

// A server silent for `seconds` while its page loads.
inline Message SilentFor(unsigned seconds)
{
    const std::string s = std::to_string(seconds);
    return {"服务器已有 " + s + " 秒没有响应，仍在等待。按 Esc 停止。",
            "The server has not answered for " + s + " seconds; still waiting. Press Esc to stop."};
}

// A file the user asked for, named `name`: on its way, saved, not saved.
inline Message Downloading(const std::string& name)
{
    return {"正在下载“" + name + "”…", "Downloading “" + name + "”…"};
}
inline Message Downloaded(const std::string& name)
{
    return {"已下载“" + name + "”。", "Downloaded “" + name + "”."};
}
inline Message NotDownloaded(const std::string& name)
{
    return {"“" + name + "”下载失败。", "“" + name + "” could not be downloaded."};
}
// A file a page offered to save that answered no click or key of the user's.
inline Message NotSaved(const std::string& name)
{
    return {"未保存“" + name + "”：网页不是在您点击或按键后提供它的。",
            "“" + name + "” was not saved: the page offered it without a click or key of yours."};
}
inline Message DownloadCancelled(const std::string& name)
{
    return {"已取消下载“" + name + "”。", "The download of “" + name + "” was cancelled."};
}
// Its server has sent nothing for `seconds`.
inline Message DownloadSilent(const std::string& name, unsigned seconds)
{
    const std::string s = std::to_string(seconds);
    return {"“" + name + "”的服务器已有 " + s + " 秒没有发送数据，仍在等待。",
            "The server of “" + name + "” has sent nothing for " + s + " seconds; still waiting."};
}
inline const Message OpenFolder{"打开文件夹", "Open folder"};
inline const Message Close{"关闭", "Close"};  // the bar's ×, for screen readers

// Whose dialog it is, where a frame of another origin is in the page: the
// engine does not say which frame asked.
inline Message PageOrFrame(const std::string& origin)
{
    return {origin + " 的网页或其中嵌入的网页", "The page at " + origin + ", or a page embedded in it"};
}

// A page that asks before it is left, and the user's two answers.
inline const Message LeavePage{"此网页询问您是否要离开。您在网页中输入的内容可能不会保存。",
                               "This page asks whether you want to leave it. What you entered may not be saved."};
inline const Message Stay{"留下", "Stay"};
inline const Message Leave{"离开", "Leave"};

// A link's context menu: open it in the desktop's browser, save its file; an
// image's, a video's and a sound's: save it.
inline const Message OpenLinkInBrowser{"在浏览器中打开链接", "Open Link in Browser"};
inline const Message SaveLinkedFile{"下载链接的文件", "Download Linked File"};
inline const Message SaveImage{"保存图片", "Save Image"};
inline const Message SaveVideo{"保存视频", "Save Video"};
inline const Message SaveAudio{"保存音频", "Save Audio"};

// Clearing what sites stored: the question, what it clears, the answers, and
// its failure (said WithCause, the engine's reason).
inline const Message ClearSiteData{"清除所有网站存储的数据？", "Clear what all sites have stored?"};
inline const Message ClearSiteDataDetail{"Cookie、缓存、网站存储的内容和 Service Worker 将全部清除，您将退出所有网站的登录。",
                                         "Cookies, caches, what sites keep and their service workers all go, and you "
                                         "are signed out of every site."};
inline const Message Clear{"清除", "Clear"};
inline const Message Cancel{"取消", "Cancel"};
inline const Message NotCleared{"网站存储的数据未能清除", "What sites stored could not be cleared"};

// No page process can start: what it needs of the desktop is missing, or the
// last one ended as it started; `triedAgain`: the user's next address tries again.
inline Message PagesCannotStart(const std::string& problem, bool triedAgain)
{
    const Message again =
        triedAgain ? Message{"\n请输入网址并点击“进入”重试。", "\nEnter an address and press 进入 to try again."} : Message{};
    return {"网页进程无法启动，因此不显示网页。\n原因：" + problem + again.chinese,
            "A page's process cannot start, so no page is shown.\nCause: " + problem + again.english};
}
// Where the engine's sandbox cannot start; `problem` is bubblewrap's message.
inline Message NoSandbox(const std::string& problem)
{
    return {"网页引擎的沙箱无法启动。为了安全，本程序不显示任何网页。\n"
            "原因：" + problem + "\n"
            "请允许普通用户创建用户命名空间（例如 sysctl -w kernel.unprivileged_userns_clone=1），"
            "并确认已安装 bubblewrap 和 xdg-dbus-proxy，然后重新启动本程序。",
            "The web engine's sandbox cannot start. To keep you safe, no page is shown.\n"
            "Cause: " + problem + "\n"
            "Allow unprivileged users to create user namespaces (for example sysctl -w "
            "kernel.unprivileged_userns_clone=1), make sure bubblewrap and xdg-dbus-proxy are installed, "
            "then start the program again."};
}

// Where the program runs as root (NoPagesForRoot in Sandbox.h).
inline const Message RunsAsRoot{
    "本程序正以 root 身份运行。网页引擎的沙箱不能让 root 的网页进程放下 root 的文件和权限，因此不显示任何网页。\n"
    "请以普通用户身份运行本程序。若仍要以 root 身份显示网页（风险自负），请设置 KORVANE_PAGES_AS_ROOT=1 后重新启动本程序。",
    "The program runs as root. The web engine's sandbox cannot take root's files and privileges from root's page "
    "processes, so no page is shown.\nRun the program as an ordinary user. To show pages as root all the same, at "
    "your own risk, set KORVANE_PAGES_AS_ROOT=1 and start the program again."};

// Where one of the program's folders cannot be used; `problem` names it and says why.
inline Message FolderUnusable(const std::string& problem)
{
    return {"本程序的一个文件夹无法使用，因此不显示任何网页。\n"
            "原因：" + problem + "\n"
            "请确认该位置是一个您可以写入的文件夹，然后重新启动本程序。",
            "A folder of the program's cannot be used, so no page is shown.\n"
            "Cause: " + problem + "\n"
            "Make sure that this place is a folder you can write to, then start the program again."};
}

} // namespace Messages
