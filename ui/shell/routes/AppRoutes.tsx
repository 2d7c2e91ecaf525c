import { lazy, Suspense, type ReactNode } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { NotFoundPage } from '../pages/NotFoundPage';
import { PreviewPage } from '../pages/PreviewPage';
import {
  AiPolicyPage,
  DocsPage,
  FeaturesPage,
  HomeInfoPage,
  InstallPage,
  PrivacyPage,
  SupportPage,
  TermsPage,
  UseCasesPage,
} from '../pages/StaticPages';
import { Sidebar } from '../sidebar/Sidebar';
import { TabBar } from '../tabs/TabBar';
import { WorkspacePage } from '../workspace/WorkspacePage';
import { EditorRoute } from './EditorRoute';
import { InviteGate } from '../account/InviteGate';

// Settings pages are loaded on demand: most sessions never open them.
const SettingsPage = lazy(() => import('../settings/SettingsPage'));
const WorkspaceSettingsPage = lazy(() => import('../settings/WorkspaceSettingsPage'));
const LoginPage = lazy(() => import('../account/LoginPage'));
const SignupPage = lazy(() => import('../account/SignupPage'));
const ForgotPasswordPage = lazy(() => import('../account/ForgotPasswordPage'));
const AdminPage = lazy(() => import('../admin/AdminPage'));
// The mind-map studio brings the canvas library and the layout engine: on demand only.
const MindmapPage = lazy(() => import('../../mindmap/studio/MindmapPage'));
const FlowPage = lazy(() => import('../../flow/studio/FlowPage'));
const SharePage = lazy(() => import('../sharing/SharePage'));
const InvitePage = lazy(() => import('../sharing/InvitePage'));
const WorkspaceInvitePage = lazy(() => import('../sharing/WorkspaceInvitePage'));
// The slide editor and presenter draw diagrams: on demand only, like the studio.
const SlideEditorPage = lazy(() => import('../../presentation/views/SlideEditorPage'));
const PresenterPage = lazy(() => import('../../presentation/views/PresenterPage'));

function documentView(documentId: string, view: string): ReactNode | null {
  return view === 'edit' ? <EditorRoute documentId={documentId} /> : null;
}

function Lazy({ children }: { children: ReactNode }) {
  return <Suspense fallback={<div className="page-loading" aria-busy="true" />}>{children}</Suspense>;
}

/** Every route of the interface. */
export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<Navigate to="/workspace" replace />} />
      {/* The desktop window starts on the entry file itself. */}
      <Route path="/index.html" element={<Navigate to="/workspace" replace />} />
      <Route path="/workspace" element={<WorkspacePage sidebar={<Sidebar />} tabBar={<TabBar />} />} />
      <Route
        path="/workspace/doc/:id/mindmap"
        element={
          <Lazy>
            <MindmapPage />
          </Lazy>
        }
      />
      <Route
        path="/workspace/doc/:id/slides"
        element={
          <Lazy>
            <SlideEditorPage />
          </Lazy>
        }
      />
      <Route
        path="/workspace/doc/:id/present"
        element={
          <Lazy>
            <PresenterPage />
          </Lazy>
        }
      />
      <Route path="/workspace/doc/:id/:view" element={<WorkspacePage sidebar={<Sidebar />} tabBar={<TabBar />} documentView={documentView} />} />
      <Route
        path="/workspace/:workspaceId/settings"
        element={
          <Lazy>
            <WorkspaceSettingsPage />
          </Lazy>
        }
      />
      <Route
        path="/workspace/:workspaceId/flow"
        element={
          <Lazy>
            <FlowPage />
          </Lazy>
        }
      />
      <Route
        path="/settings"
        element={
          <Lazy>
            <SettingsPage />
          </Lazy>
        }
      />
      <Route
        path="/studio2"
        element={
          <Lazy>
            <MindmapPage />
          </Lazy>
        }
      />
      <Route
        path="/flow"
        element={
          <Lazy>
            <FlowPage />
          </Lazy>
        }
      />
      <Route
        path="/presentation/:presentationId/edit"
        element={
          <Lazy>
            <SlideEditorPage />
          </Lazy>
        }
      />
      <Route
        path="/presentation/:presentationId/present"
        element={
          <Lazy>
            <PresenterPage />
          </Lazy>
        }
      />
      <Route path="/preview" element={<PreviewPage />} />
      <Route
        path="/login"
        element={
          <Lazy>
            <LoginPage />
          </Lazy>
        }
      />
      <Route
        path="/signup"
        element={
          <Lazy>
            <SignupPage />
          </Lazy>
        }
      />
      <Route
        path="/forgot-password"
        element={
          <Lazy>
            <ForgotPasswordPage />
          </Lazy>
        }
      />
      <Route
        path="/share"
        element={
          <Lazy>
            <SharePage />
          </Lazy>
        }
      />
      <Route
        path="/invite/:token"
        element={
          <InviteGate kind="docInvite">
            <Lazy>
              <InvitePage />
            </Lazy>
          </InviteGate>
        }
      />
      <Route
        path="/workspace-invite/:token"
        element={
          <InviteGate kind="invite">
            <Lazy>
              <WorkspaceInvitePage />
            </Lazy>
          </InviteGate>
        }
      />
      <Route path="/dashboard" element={<Navigate to="/workspace" replace />} />
      <Route path="/dashboard/*" element={<Navigate to="/workspace" replace />} />
      <Route path="/home" element={<HomeInfoPage />} />
      <Route path="/features" element={<FeaturesPage />} />
      <Route path="/use-cases" element={<UseCasesPage />} />
      <Route path="/docs" element={<DocsPage />} />
      <Route path="/install" element={<InstallPage />} />
      <Route path="/support" element={<SupportPage />} />
      <Route path="/terms" element={<TermsPage />} />
      <Route path="/privacy" element={<PrivacyPage />} />
      <Route path="/ai-policy" element={<AiPolicyPage />} />
      <Route
        path="/admin"
        element={
          <Lazy>
            <AdminPage />
          </Lazy>
        }
      />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}
