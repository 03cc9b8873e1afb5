-- The patent business objects: cases, sites, the links of cases to stored
-- queries, the host's searches, recent lists, translation sites and
-- favourites. Same format as metadata.sql (see its header); the tables are
-- in resources/schema/<engine>/application_bll.sql.
--
-- Every column is text to the entity; DBType only tells the dialect how to
-- write a literal. Site.ID is the site number, so it is an integer and the
-- broker never gives it a GUID. CaseInfo, Query_CaseInfo and RecentList keep
-- no change log: the engine writes them for every downloaded case.


-- CaseInfo: one patent case. Its files lie in Cases/<case ID>/ below the
-- system ElecBaseDir (empty: the application's base directory).
INSERT INTO Entity (Code, Name, ElecBaseDir, LogChanged) VALUES ('0401', 'CaseInfo', 'Cases/', '0');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('CaseInfo', '01', 'ID', 9, '1', 8, '0', 0),
  ('CaseInfo', '02', 'SiteID', 16, '0', 0, '0', 0),
  ('CaseInfo', '03', 'CaseTypeID', 16, '0', 0, '0', 0),
  ('CaseInfo', '04', 'URL', 16, '0', 0, '0', 0),
  ('CaseInfo', '05', 'DownloadStatusID', 16, '0', 0, '0', 0),
  ('CaseInfo', '06', 'IsDeleted', 16, '0', 0, '0', 0),
  ('CaseInfo', '07', 'IPNO', 16, '0', 0, '0', 0),
  ('CaseInfo', '08', 'CountryCode', 16, '0', 0, '0', 0),
  ('CaseInfo', '09', 'Name', 16, '0', 0, '1', 0),
  ('CaseInfo', '10', 'NameE', 16, '0', 0, '0', 0),
  ('CaseInfo', '11', 'NameO', 16, '0', 0, '0', 0),
  ('CaseInfo', '12', 'AppNO', 16, '0', 0, '0', 0),
  ('CaseInfo', '13', 'AppDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '14', 'PubNO', 16, '0', 0, '0', 0),
  ('CaseInfo', '15', 'PubDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '16', 'RegNO', 16, '0', 0, '0', 0),
  ('CaseInfo', '17', 'RegDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '18', 'IntClass', 16, '0', 0, '0', 0),
  ('CaseInfo', '19', 'NatClass', 16, '0', 0, '0', 0),
  ('CaseInfo', '20', 'Applicant', 16, '0', 0, '0', 0),
  ('CaseInfo', '21', 'ApplicantAddress', 16, '0', 0, '0', 0),
  ('CaseInfo', '22', 'CityCode', 16, '0', 0, '0', 0),
  ('CaseInfo', '23', 'Inventor', 16, '0', 0, '0', 0),
  ('CaseInfo', '24', 'Agency', 16, '0', 0, '0', 0),
  ('CaseInfo', '25', 'Agent', 16, '0', 0, '0', 0),
  ('CaseInfo', '26', 'IntAppNO', 16, '0', 0, '0', 0),
  ('CaseInfo', '27', 'IntAppDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '28', 'IntPubNO', 16, '0', 0, '0', 0),
  ('CaseInfo', '29', 'IntPubDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '30', 'IntPubLan', 16, '0', 0, '0', 0),
  ('CaseInfo', '31', 'EnterCountryDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '32', 'ParentApp', 16, '0', 0, '0', 0),
  ('CaseInfo', '33', 'DivApps', 16, '0', 0, '0', 0),
  ('CaseInfo', '34', 'Priority', 16, '0', 0, '0', 0),
  ('CaseInfo', '35', 'Family', 16, '0', 0, '0', 0),
  ('CaseInfo', '36', 'Cited', 16, '0', 0, '0', 0),
  ('CaseInfo', '37', 'OthCited', 16, '0', 0, '0', 0),
  ('CaseInfo', '38', 'CitedBy', 16, '0', 0, '0', 0),
  ('CaseInfo', '39', 'Abstract', 16, '0', 0, '0', 0),
  ('CaseInfo', '40', 'Claims', 16, '0', 0, '0', 0),
  ('CaseInfo', '41', 'Description', 16, '0', 0, '0', 0),
  ('CaseInfo', '42', 'BaseInfUpdateDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '43', 'LawStatus', 16, '0', 0, '0', 0),
  ('CaseInfo', '44', 'LawStatusBeginDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '45', 'LawStatusList', 16, '0', 0, '0', 0),
  ('CaseInfo', '46', 'LawStatusUpdateDate', 16, '0', 0, '0', 0),
  ('CaseInfo', '47', 'HtmlStatusID', 16, '0', 0, '0', 0),
  ('CaseInfo', '48', 'APicStatusID', 16, '0', 0, '0', 0),
  ('CaseInfo', '49', 'DocStatusID', 16, '0', 0, '0', 0),
  ('CaseInfo', '50', 'DocFStatusID', 16, '0', 0, '0', 0),
  ('CaseInfo', '51', 'ErrInfo', 16, '0', 0, '0', 0),
  ('CaseInfo', '52', 'Remark', 16, '0', 0, '0', 0),
  ('CaseInfo', '53', 'CustomField1', 16, '0', 0, '0', 0),
  ('CaseInfo', '54', 'CustomField2', 16, '0', 0, '0', 0),
  ('CaseInfo', '55', 'CustomField3', 16, '0', 0, '0', 0),
  ('CaseInfo', '56', 'CustomField4', 16, '0', 0, '0', 0),
  ('CaseInfo', '57', 'CustomField5', 16, '0', 0, '0', 0),
  ('CaseInfo', '58', 'CustomField6', 16, '0', 0, '0', 0),
  ('CaseInfo', '59', 'CustomField7', 16, '0', 0, '0', 0),
  ('CaseInfo', '60', 'CustomField8', 16, '0', 0, '0', 0),
  ('CaseInfo', '61', 'CustomField9', 16, '0', 0, '0', 0),
  ('CaseInfo', '62', 'CustomField10', 16, '0', 0, '0', 0),
  ('CaseInfo', '63', 'CustomField11', 16, '0', 0, '0', 0),
  ('CaseInfo', '64', 'CustomField12', 16, '0', 0, '0', 0),
  ('CaseInfo', '65', 'CustomField13', 16, '0', 0, '0', 0),
  ('CaseInfo', '66', 'CustomField14', 16, '0', 0, '0', 0),
  ('CaseInfo', '67', 'CustomField15', 16, '0', 0, '0', 0),
  ('CaseInfo', '68', 'CustomField16', 16, '0', 0, '0', 0),
  ('CaseInfo', '69', 'CustomField17', 16, '0', 0, '0', 0),
  ('CaseInfo', '70', 'CustomField18', 16, '0', 0, '0', 0),
  ('CaseInfo', '71', 'CustomField19', 16, '0', 0, '0', 0),
  ('CaseInfo', '72', 'CustomField20', 16, '0', 0, '0', 0),
  ('CaseInfo', '73', 'CustomField21', 16, '0', 0, '0', 0),
  ('CaseInfo', '74', 'CustomField22', 16, '0', 0, '0', 0),
  ('CaseInfo', '75', 'CustomField23', 16, '0', 0, '0', 0),
  ('CaseInfo', '76', 'CustomField24', 16, '0', 0, '0', 0),
  ('CaseInfo', '77', 'CustomField25', 16, '0', 0, '0', 0),
  ('CaseInfo', '78', 'CustomField26', 16, '0', 0, '0', 0),
  ('CaseInfo', '79', 'CustomField27', 16, '0', 0, '0', 0),
  ('CaseInfo', '80', 'CustomField28', 16, '0', 0, '0', 0),
  ('CaseInfo', '81', 'CustomField29', 16, '0', 0, '0', 0),
  ('CaseInfo', '82', 'CustomField30', 16, '0', 0, '0', 0),
  ('CaseInfo', '83', 'CreatedOn', 16, '0', 8, '0', 0),
  ('CaseInfo', '84', 'CreatedBy', 16, '0', 8, '0', 0),
  ('CaseInfo', '85', 'ModifiedOn', 16, '0', 8, '0', 0),
  ('CaseInfo', '86', 'ModifiedBy', 16, '0', 8, '0', 0);

-- Site: download settings of one patent site, keyed by its site number.
INSERT INTO Entity (Code, Name, LogChanged) VALUES ('0402', 'Site', '1');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('Site', '01', 'ID', 11, '1', 1, '0', 0),
  ('Site', '02', 'Name', 16, '0', 0, '1', 1),
  ('Site', '03', 'URL', 16, '0', 0, '0', 1),
  ('Site', '04', 'PostData', 16, '0', 0, '0', 1),
  ('Site', '05', 'LoginURL', 16, '0', 0, '0', 1),
  ('Site', '06', 'LoginPostData', 16, '0', 0, '0', 2),
  ('Site', '07', 'PageURL', 16, '0', 0, '0', 1),
  ('Site', '08', 'MaxThreads', 16, '0', 0, '0', 1),
  ('Site', '09', 'ItemInterval', 16, '0', 0, '0', 1),
  ('Site', '10', 'PageInterval', 16, '0', 0, '0', 1),
  ('Site', '11', 'TimeoutSetting', 16, '0', 0, '0', 1),
  ('Site', '12', 'Config', 16, '0', 0, '0', 1),
  ('Site', '13', 'NoUseGlobalProxy', 16, '0', 0, '0', 1),
  ('Site', '14', 'Proxy', 16, '0', 0, '0', 1),
  ('Site', '15', 'Remark', 16, '0', 0, '0', 1),
  ('Site', '16', 'OrderNum', 11, '0', 8, '0', 0),
  ('Site', '17', 'CreatedOn', 16, '0', 8, '0', 0),
  ('Site', '18', 'CreatedBy', 16, '0', 8, '0', 0),
  ('Site', '19', 'ModifiedOn', 16, '0', 8, '0', 0),
  ('Site', '20', 'ModifiedBy', 16, '0', 8, '0', 0),
  ('Site', '21', 'Concurrency', 11, '0', 8, '0', 0);

-- Query_CaseInfo: link of a case to the stored query that found it and to that query's root.
INSERT INTO Entity (Code, Name, LogChanged) VALUES ('0403', 'Query_CaseInfo', '0');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('Query_CaseInfo', '01', 'ID', 9, '1', 8, '0', 0),
  ('Query_CaseInfo', '02', 'QueryID', 9, '0', 0, '0', 0),
  ('Query_CaseInfo', '03', 'CaseInfoID', 9, '0', 0, '0', 0),
  ('Query_CaseInfo', '04', 'RootQueryID', 9, '0', 0, '0', 0),
  ('Query_CaseInfo', '05', 'CreatedOn', 16, '0', 8, '0', 0),
  ('Query_CaseInfo', '06', 'CreatedBy', 16, '0', 8, '0', 0);

-- IPSearch: a stored search and download task of the host.
INSERT INTO Entity (Code, Name, LogChanged) VALUES ('0404', 'IPSearch', '1');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('IPSearch', '01', 'ID', 9, '1', 8, '0', 0),
  ('IPSearch', '02', 'QueryID', 16, '0', 0, '0', 1),
  ('IPSearch', '03', 'Name', 16, '0', 0, '1', 1),
  ('IPSearch', '04', 'SiteID', 16, '0', 0, '0', 1),
  ('IPSearch', '05', 'InputData', 16, '0', 0, '0', 1),
  ('IPSearch', '06', 'InputUrl', 16, '0', 0, '0', 1),
  ('IPSearch', '07', 'ListUrl', 16, '0', 0, '0', 1),
  ('IPSearch', '08', 'ListPostData', 16, '0', 0, '0', 1),
  ('IPSearch', '09', 'SkipExist', 16, '0', 0, '0', 1),
  ('IPSearch', '10', 'SameInOtherSite', 16, '0', 0, '0', 1),
  ('IPSearch', '11', 'DownBasicInf', 16, '0', 0, '0', 1),
  ('IPSearch', '12', 'SaveHtmlPage', 16, '0', 0, '0', 1),
  ('IPSearch', '13', 'DownAbstractPic', 16, '0', 0, '0', 1),
  ('IPSearch', '14', 'DownLawStatus', 16, '0', 0, '0', 1),
  ('IPSearch', '15', 'DownFamily', 16, '0', 0, '0', 1),
  ('IPSearch', '16', 'DownCited', 16, '0', 0, '0', 1),
  ('IPSearch', '17', 'DownOthCited', 16, '0', 0, '0', 1),
  ('IPSearch', '18', 'DownCitedBy', 16, '0', 0, '0', 1),
  ('IPSearch', '19', 'DownDocFrontPage', 16, '0', 0, '0', 1),
  ('IPSearch', '20', 'DownDoc', 16, '0', 0, '0', 1),
  ('IPSearch', '21', 'DocOptions', 16, '0', 0, '0', 1),
  ('IPSearch', '22', 'DisableCache', 16, '0', 0, '0', 1),
  ('IPSearch', '23', 'TotalNum', 16, '0', 0, '0', 1),
  ('IPSearch', '24', 'FinishedNum', 16, '0', 0, '0', 1),
  ('IPSearch', '25', 'FinishedOn', 16, '0', 0, '0', 1),
  ('IPSearch', '26', 'Remark', 16, '0', 0, '0', 1),
  ('IPSearch', '27', 'CreatedOn', 16, '0', 8, '0', 0),
  ('IPSearch', '28', 'CreatedBy', 16, '0', 8, '0', 0),
  ('IPSearch', '29', 'ModifiedOn', 16, '0', 8, '0', 0),
  ('IPSearch', '30', 'ModifiedBy', 16, '0', 8, '0', 0),
  ('IPSearch', '31', 'Concurrency', 11, '0', 8, '0', 0);

-- RecentList: an entry of the host's lists of recently used items.
INSERT INTO Entity (Code, Name, LogChanged) VALUES ('0405', 'RecentList', '0');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('RecentList', '01', 'ID', 9, '1', 8, '0', 0),
  ('RecentList', '02', 'Title', 16, '0', 0, '1', 0),
  ('RecentList', '03', 'Value', 16, '0', 0, '0', 0),
  ('RecentList', '04', 'EntityName', 16, '0', 0, '0', 0),
  ('RecentList', '05', 'SerialNum', 16, '0', 0, '0', 0),
  ('RecentList', '06', 'CreatedOn', 16, '0', 8, '0', 0),
  ('RecentList', '07', 'CreatedBy', 16, '0', 8, '0', 0);

-- TranslateSite: request settings of one translation web site.
INSERT INTO Entity (Code, Name, LogChanged) VALUES ('0406', 'TranslateSite', '1');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('TranslateSite', '01', 'ID', 9, '1', 8, '0', 0),
  ('TranslateSite', '02', 'Name', 16, '0', 0, '1', 1),
  ('TranslateSite', '03', 'URL', 16, '0', 0, '0', 1),
  ('TranslateSite', '04', 'PostData', 16, '0', 0, '0', 1),
  ('TranslateSite', '05', 'PageURL', 16, '0', 0, '0', 1),
  ('TranslateSite', '06', 'PagePostData', 16, '0', 0, '0', 1),
  ('TranslateSite', '07', 'Config', 16, '0', 0, '0', 1),
  ('TranslateSite', '08', 'Remark', 16, '0', 0, '0', 1),
  ('TranslateSite', '09', 'DefaultSelected', 16, '0', 0, '0', 1),
  ('TranslateSite', '10', 'OrderNum', 11, '0', 8, '0', 0),
  ('TranslateSite', '11', 'CreatedOn', 16, '0', 8, '0', 0),
  ('TranslateSite', '12', 'CreatedBy', 16, '0', 8, '0', 0),
  ('TranslateSite', '13', 'ModifiedOn', 16, '0', 8, '0', 0),
  ('TranslateSite', '14', 'ModifiedBy', 16, '0', 8, '0', 0),
  ('TranslateSite', '15', 'Concurrency', 11, '0', 8, '0', 0);

-- Favorite: a favourite item of the host.
INSERT INTO Entity (Code, Name, LogChanged) VALUES ('0407', 'Favorite', '1');
INSERT INTO Attribute (EntityName, Code, Name, DBType, IsPrimaryKey, Required, IsDisplayName, LogChanged)
VALUES
  ('Favorite', '01', 'ID', 9, '1', 8, '0', 0),
  ('Favorite', '02', 'Title', 16, '0', 0, '1', 1),
  ('Favorite', '03', 'Value', 16, '0', 0, '0', 1),
  ('Favorite', '04', 'TypeID', 16, '0', 0, '0', 1),
  ('Favorite', '05', 'Privilage', 16, '0', 0, '0', 1),
  ('Favorite', '06', 'SerialNum', 16, '0', 0, '0', 1),
  ('Favorite', '07', 'Remark', 16, '0', 0, '0', 1),
  ('Favorite', '08', 'CreatedOn', 16, '0', 8, '0', 0),
  ('Favorite', '09', 'CreatedBy', 16, '0', 8, '0', 0),
  ('Favorite', '10', 'ModifiedOn', 16, '0', 8, '0', 0),
  ('Favorite', '11', 'ModifiedBy', 16, '0', 8, '0', 0),
  ('Favorite', '12', 'Concurrency', 11, '0', 8, '0', 0);
