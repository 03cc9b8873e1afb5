-- The default data of the patent business objects (SQLite), run on a new
-- application database after application.sql and application_bll.sql: the
-- system settings the engine and the business rules read, and one Site row
-- per site number. The host edits these rows afterwards.

-- SystemConfig: the settings the download engine and the business rules read.
INSERT INTO SystemConfig (ID, Name, NameE, Value, ControlType, Remark) VALUES
  ('{00000000-0400-0000-0000-000000000001}', 'Base directory of case files', 'ElecBaseDir', '', 10, 'Directory under which a relative base directory of case files is placed, empty for the application''s base directory.'),
  ('{00000000-0400-0000-0000-000000000002}', 'Case file names', 'IPDownloadFiles', '$Download$Pages$Page.htm$AbstractPic.jpg$Thumbnail.jpg$Doc.pdf$DocFrontPage.pdf$XmlPart1.xml$XmlPart2.xml$XmlPart3.xml$XmlPart4.xml', 10, 'Fields after the first $: download folder, pages folder, saved page, abstract picture, thumbnail, document, front page, four XML parts.'),
  ('{00000000-0400-0000-0000-000000000003}', 'Cache age of case files (days)', 'DFCacheDays', '-1', 10, 'Maximum age in days of a case file that is reused instead of fetched again, -1 for any age.'),
  ('{00000000-0400-0000-0000-000000000004}', 'Correct Chinese office case addresses', 'SIPOUrlCorrect', '0', 10, '1: the Chinese office base page is fetched through the corrected case address.'),
  ('{00000000-0400-0000-0000-000000000005}', 'Chinese office search server', 'SIPOSearchServer', 'http://211.157.104.87:8080', 10, 'Server of the Chinese office case addresses (scheme, host and port).'),
  ('{00000000-0400-0000-0000-000000000006}', 'US granted-patent server', 'USPatFTServer', 'http://patft.uspto.gov', 10, 'Server of the US granted-patent case addresses.'),
  ('{00000000-0400-0000-0000-000000000007}', 'US published-application server', 'USAppFTServer', 'http://appft1.uspto.gov', 10, 'Server of the US published-application case addresses.'),
  ('{00000000-0400-0000-0000-000000000008}', 'Australian office server', 'AUPOServer', 'http://pericles.ipaustralia.gov.au', 10, 'Server of the Australian office case addresses.'),
  ('{00000000-0400-0000-0000-000000000009}', 'Page bound of result-list walks', 'ListPageBound', '1000', 10, 'Result pages a list walk clicks on in a row for one query before it stops.'),
  ('{00000000-0400-0000-0000-000000000010}', 'Indian office search server', 'INPOServer', 'http://ipindiaservices.gov.in', 10, 'Server of the Indian office search pages (case pages, application status, full texts).'),
  ('{00000000-0400-0000-0000-000000000011}', 'EPO script session', 'EPOScriptSessionId', '6D3F0B8E41A27C95E0D4B1F63A8C2E57', 10, 'Fixed script-session text (32 upper-case hexadecimal digits) that the EPO web search adapter sends in its remote-script calls.'),
  ('{00000000-0400-0000-0000-000000000025}', 'Chinese office legal-status server', 'SIPOLawStatusServer', 'http://211.157.104.87:8080', 10, 'Server (scheme, host and port) of the Chinese office legal-status search.'),
  ('{00000000-0400-0000-0000-000000000026}', 'Chinese office page-image server', 'SIPOImageServer', 'http://211.157.104.87:8080', 10, 'Server (scheme, host and port) of the Chinese office document page images.'),
  ('{00000000-0400-0000-0000-000000000027}', 'Chinese office page-request client text', 'SIPOUseAgent', 'Mozilla/4.0', 10, 'Client text sent in the Use-Agent header of every Chinese office page-image request.'),
  ('{00000000-0400-0000-0000-000000000031}', 'US page-image server', 'USImageServer', '', 10, 'Server (scheme, host and port) that takes the page-image requests of the US full-text databases; empty: the servers their pages link to.'),
  ('{00000000-0400-0000-0000-000000000032}', 'PSS site cookie', 'PSSCookie', 'PSEJSSHP=hxkh8780', 10, 'Cookie sent with every page request to the Chinese office patent search system (site 2).'),
  ('{00000000-0400-0000-0000-000000000040}', 'CNIPR picture server', 'CNIPRPictureServer', 'http://pic.cnipr.com:8080', 10, 'Server (scheme, host and port) of the CNIPR page images when a record page names no picture address.'),
  ('{00000000-0400-0000-0000-000000000041}', 'CNIPR page-image control name', 'CNIPRUseContrl', 'CNIPRVIEWCTRL', 10, 'Value of the Use-Contrl header of CNIPR page-image requests (13 upper-case letters).'),
  ('{00000000-0400-0000-0000-000000000042}', 'CNIPR page-image client name', 'CNIPRUseAgent', 'BRIVOC', 10, 'Value of the Use-Agent header of CNIPR page-image requests (6 upper-case letters).'),
  ('{00000000-0400-0000-0000-000000000045}', 'Older CNIPR platform guest passwords', 'CNIPRV1GuestPasswords', '804917;730268', 10, 'Passwords of the older CNIPR platform''s guest login: the main one, ";", the one tried after a wrong-password answer.'),
  ('{00000000-0400-0000-0000-000000000046}', 'Older CNIPR platform regional mirror', 'CNIPRV1MirrorHost', '', 10, 'Host name of the older CNIPR platform''s regional mirror, whose own account is tried when both guest passwords are refused there; empty: none.'),
  ('{00000000-0400-0000-0000-000000000047}', 'Older CNIPR platform mirror account', 'CNIPRV1MirrorAccount', '', 10, 'Account name on the regional mirror (usually the first label of its host name).'),
  ('{00000000-0400-0000-0000-000000000048}', 'Older CNIPR platform mirror password', 'CNIPRV1MirrorPassword', '591483', 10, 'Password of the regional mirror''s account.'),
  ('{00000000-0400-0000-0000-000000000049}', 'Older CNIPR platform page-image control', 'CNIPRV1UseContrl', 'TIFFVIEWERCTL', 10, 'Value of the "Use-Contrl" header the older CNIPR platform''s page-image server checks.'),
  ('{00000000-0400-0000-0000-000000000050}', 'Older CNIPR platform page-image client', 'CNIPRV1UseAgent', 'BRIVOD', 10, 'Value of the "Use-Agent" header the older CNIPR platform''s page-image server checks.'),
  ('{00000000-0400-0000-0000-000000000051}', 'InnoJoy public pages', 'InnoJoyWebHost', 'http://www.innojoy.com', 10, 'Scheme and host of the InnoJoy site''s public pages, named in the Referer of its requests.'),
  ('{00000000-0400-0000-0000-000000000052}', 'InnoJoy image service', 'InnoJoyImageServer', 'http://www.innojoy.com', 10, 'Scheme and host of the image service that gives InnoJoy the abstract pictures of cases from other countries.');

-- Site: one row per site number. Time-outs: resolve, connect, send, receive (ms).
INSERT INTO Site (ID, Name, URL, MaxThreads, ItemInterval, PageInterval, TimeoutSetting, NoUseGlobalProxy, OrderNum, Concurrency) VALUES
  (1, 'SIPO', 'http://211.157.104.87:8080/', '1', '1000', '1000', '0,120000,120000,120000', '0', 1, 1),
  (2, 'PSS', 'http://www.pss-system.gov.cn/', '1', '1000', '1000', '0,120000,120000,120000', '0', 2, 1),
  (5, 'CNIPR', 'http://search.cnipr.com/', '1', '1000', '1000', '0,120000,120000,120000', '0', 3, 1),
  (6, 'CNIPRV1', 'http://www.cnipr.com/', '1', '1000', '1000', '0,120000,120000,120000', '0', 4, 1),
  (7, 'CPRS', 'http://www.cnpat.com.cn/', '1', '1000', '1000', '0,120000,120000,120000', '0', 5, 1),
  (10, 'EPO', 'https://worldwide.espacenet.com/', '1', '1000', '1000', '0,120000,120000,120000', '0', 6, 1),
  (11, 'EPO_OPS', 'https://ops.epo.org/3.2/rest-services/', '1', '1000', '1000', '0,120000,120000,120000', '0', 7, 1),
  (20, 'WIPO', 'https://patentscope.wipo.int/', '1', '1000', '1000', '0,120000,120000,120000', '0', 8, 1),
  (30, 'US_PATFT', 'http://patft.uspto.gov/', '1', '1000', '1000', '0,120000,120000,120000', '0', 9, 1),
  (31, 'US_APPFT', 'http://appft1.uspto.gov/', '1', '1000', '1000', '0,120000,120000,120000', '0', 10, 1),
  (40, 'CA_CPD', 'https://www.ic.gc.ca/', '1', '1000', '1000', '0,120000,120000,120000', '0', 11, 1),
  (50, 'DE_DPMA', 'https://register.dpma.de/', '1', '1000', '1000', '0,120000,120000,120000', '0', 12, 1),
  (51, 'DE_DEPA', 'https://depatisnet.dpma.de/', '1', '1000', '1000', '0,120000,120000,120000', '0', 13, 1),
  (60, 'JP_IPDL', 'https://www.j-platpat.inpit.go.jp/', '1', '1000', '1000', '0,120000,120000,120000', '0', 14, 1),
  (70, 'KRPO', 'http://kpat.kipris.or.kr/', '1', '1000', '1000', '0,120000,120000,120000', '0', 15, 1),
  (80, 'AUPO', 'http://pericles.ipaustralia.gov.au/', '1', '1000', '1000', '0,120000,120000,120000', '0', 16, 1),
  (90, 'GBPO', 'https://www.ipo.gov.uk/', '1', '1000', '1000', '0,120000,120000,120000', '0', 17, 1),
  (100, 'RUPO', 'https://www.fips.ru/', '1', '1000', '1000', '0,120000,120000,120000', '0', 18, 1),
  (110, 'INPO', 'https://ipindiaservices.gov.in/', '1', '1000', '1000', '0,120000,120000,120000', '0', 19, 1),
  (200, 'TWPO', 'https://twpat.tipo.gov.tw/', '1', '1000', '1000', '0,120000,120000,120000', '0', 20, 1),
  (201, 'TWPOEN', 'https://twpat.tipo.gov.tw/', '1', '1000', '1000', '0,120000,120000,120000', '0', 21, 1),
  (210, 'HKPO', 'https://esearch.ipd.gov.hk/', '1', '1000', '1000', '0,120000,120000,120000', '0', 22, 1),
  (240, 'PATENTLENS', 'https://www.lens.org/', '1', '1000', '1000', '0,120000,120000,120000', '0', 23, 1),
  (250, 'GOOGLE', 'https://patents.google.com/', '1', '1000', '1000', '0,120000,120000,120000', '0', 24, 1),
  (251, 'SOOPAT', 'http://www.soopat.com/', '1', '1000', '1000', '0,120000,120000,120000', '0', 25, 1),
  (252, 'INNOJOY', 'http://www.innojoy.com/', '1', '1000', '1000', '0,120000,120000,120000', '0', 26, 1);
